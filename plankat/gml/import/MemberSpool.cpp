/*
 * Spools feature members as length-prefixed binary records: Add appends one to a memory buffer
 * that is written to an unlinked scratch file each megabyte, and ForEach flushes, rewinds and
 * rebuilds each record into a member kept per feature type. A failure to make or write the file,
 * or a member whose type lies outside FeatureTypes(), drops the file for good; Usable is then
 * false and ForEach raises EInOutError. A record holds its size, type index, GLOBALID, CLASSID,
 * the value texts, then polygons, lines and points as counted arrays.
 */
#include "plankat/gml/import/MemberSpool.h"

#include "plankat/support/Exceptions.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace Plankat {

namespace {

// Records are the bytes of the process's own values: they never leave it.
static_assert(std::is_trivially_copyable_v<TCoordinate> && std::is_trivially_copyable_v<TDPoint>);

constexpr size_t cFlushAt = size_t(1) << 20;

template <class T> void Put(std::string& aTo, const T& aValue)
{
    aTo.append(reinterpret_cast<const char*>(&aValue), sizeof aValue);
}

// A uint32 item count, then the items' raw bytes; an empty vector writes only the count and never
// touches data().
template <class T> void PutArray(std::string& aTo, const std::vector<T>& anItems)
{
    Put(aTo, uint32_t(anItems.size()));
    if (!anItems.empty())
        aTo.append(reinterpret_cast<const char*>(anItems.data()), anItems.size() * sizeof(T));
}

void PutText(std::string& aTo, const std::string& aText)
{
    Put(aTo, uint32_t(aText.size()));
    aTo.append(aText);
}

// A new file in the temporary folder ($TMPDIR) without a name, gone when closed; nullptr when the
// folder is missing or refuses it.
std::FILE* OpenScratchFile()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return nullptr;
    std::string name = (folder / "plankat_import_XXXXXX").string();
    // mkstemp fills in the XXXXXX in place and opens the file; unlinking at once removes the name
    // while the descriptor keeps the data, so the file vanishes when it is closed.
    int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return nullptr;
    ::unlink(name.c_str());
    std::FILE* file = ::fdopen(descriptor, "w+b");
    if (!file)
        ::close(descriptor);
    return file;
}

[[noreturn]] void CannotReadBack() { throw EInOutError("Не удалось прочитать временный файл импорта"); }

// Reads one record's fields in the order they were put.
class TRecordReader {
public:
    explicit TRecordReader(std::string_view aBytes) : FRest(aBytes) {}

    template <class T> T Get()
    {
        // memcpy rather than a cast, because record bytes in a std::string have no alignment for
        // T.
        T value;
        std::memcpy(&value, Take(sizeof value).data(), sizeof value);
        return value;
    }
    // A count of items that each take at least anItemSize bytes of the rest.
    size_t GetCount(size_t anItemSize)
    {
        size_t count = Get<uint32_t>();
        // Bounds a corrupt count before any resize: with 20 bytes left and 8-byte items, any count
        // above 2 throws instead of allocating.
        if (count > FRest.size() / anItemSize)
            CannotReadBack();
        return count;
    }
    template <class T> void GetArray(std::vector<T>& anItems)
    {
        size_t count = GetCount(sizeof(T));
        anItems.resize(count);
        if (count)
            std::memcpy(anItems.data(), Take(count * sizeof(T)).data(), count * sizeof(T));
    }
    void GetText(std::string& aText)
    {
        size_t size = Get<uint32_t>();
        aText.assign(Take(size));
    }
    bool AtEnd() const { return FRest.empty(); }

private:
    std::string_view Take(size_t aSize)
    {
        if (aSize > FRest.size())
            CannotReadBack();
        std::string_view piece = FRest.substr(0, aSize);
        FRest.remove_prefix(aSize);
        return piece;
    }

    std::string_view FRest;
};

} // namespace

TFeatureMemberSpool::TFeatureMemberSpool() : FFile(OpenScratchFile()) {}

void TFeatureMemberSpool::Drop()
{
    FFile.reset();
    FBuffer.clear();
    FBuffer.shrink_to_fit();
}

void TFeatureMemberSpool::Flush()
{
    // Writes only while a file exists; a short write drops the spool, and the buffer is cleared in
    // every case.
    if (FFile && !FBuffer.empty() && std::fwrite(FBuffer.data(), 1, FBuffer.size(), FFile.get()) != FBuffer.size())
        Drop();
    FBuffer.clear();
}

void TFeatureMemberSpool::Add(const TFeatureMember& aMember)
{
    std::span<const TFeatureType> types = FeatureTypes();
    // The type is stored as an index into FeatureTypes(), so a pointer outside that span cannot be
    // encoded and drops the spool.
    if (!FFile || aMember.FType < types.data() || aMember.FType >= types.data() + types.size()) {
        Drop();
        return;
    }
    size_t start = FBuffer.size();
    Put(FBuffer, uint32_t(0)); // the record's size, set below
    Put(FBuffer, uint32_t(aMember.FType - types.data()));
    PutText(FBuffer, aMember.GLOBALID);
    PutText(FBuffer, aMember.CLASSID);
    for (const std::string& value : aMember.FValues)
        PutText(FBuffer, value);
    Put(FBuffer, uint32_t(aMember.MultiPolygon.PolygonMembers.size()));
    for (const TPolygon& polygon : aMember.MultiPolygon.PolygonMembers) {
        PutArray(FBuffer, polygon.OuterBoundaryIs.Coordinates.Items);
        Put(FBuffer, uint32_t(polygon.InnerBoundaries.size()));
        for (const TLinearRing& inner : polygon.InnerBoundaries)
            PutArray(FBuffer, inner.Coordinates.Items);
    }
    Put(FBuffer, uint32_t(aMember.MultiLineString.LineStringMembers.size()));
    for (const TLineString& line : aMember.MultiLineString.LineStringMembers)
        PutArray(FBuffer, line.Coordinates.Items);
    PutArray(FBuffer, aMember.MultiPoint.PointMembers);
    // No count of the record can have wrapped when the whole record fits its size field.
    size_t size = FBuffer.size() - start - sizeof(uint32_t);
    // A record over 4 GiB cannot be sized in the 32-bit field, so the whole spool is dropped
    // rather than one member skipped.
    if (size > UINT32_MAX) {
        Drop();
        return;
    }
    auto field = uint32_t(size);
    std::memcpy(FBuffer.data() + start, &field, sizeof field);
    if (FBuffer.size() >= cFlushAt)
        Flush();
}

void TFeatureMemberSpool::ForEach(const std::function<void(const TFeatureMember&)>& aHandler)
{
    // Buffered records must reach the file before reading; fflush then commits the stream's writes
    // so the seek to the start reads them.
    Flush();
    if (!FFile)
        CannotReadBack();
    std::FILE* file = FFile.get();
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        CannotReadBack();
    std::span<const TFeatureType> types = FeatureTypes();
    std::string record;
    // One member per type, refilled whole by each record of its type.
    std::vector<std::unique_ptr<TFeatureMember>> members(types.size());
    uint32_t size = 0;
    // A failed read of the size ends the loop; ferror below tells a clean end of file from a read
    // error.
    while (std::fread(&size, sizeof size, 1, file) == 1) {
        record.resize(size);
        if (std::fread(record.data(), 1, size, file) != size)
            CannotReadBack();
        TRecordReader reader(record);
        auto typeIndex = reader.Get<uint32_t>();
        if (typeIndex >= types.size())
            CannotReadBack();
        if (!members[typeIndex])
            members[typeIndex] = std::make_unique<TFeatureMember>(types[typeIndex]);
        TFeatureMember& member = *members[typeIndex];
        reader.GetText(member.GLOBALID);
        reader.GetText(member.CLASSID);
        // No value count is stored: the member made from the type decides how many texts are read,
        // so it must match what Add wrote.
        for (std::string& value : member.FValues)
            reader.GetText(value);
        member.MultiPolygon.PolygonMembers.resize(reader.GetCount(2 * sizeof(uint32_t)));
        for (TPolygon& polygon : member.MultiPolygon.PolygonMembers) {
            reader.GetArray(polygon.OuterBoundaryIs.Coordinates.Items);
            polygon.InnerBoundaries.resize(reader.GetCount(sizeof(uint32_t)));
            for (TLinearRing& inner : polygon.InnerBoundaries)
                reader.GetArray(inner.Coordinates.Items);
        }
        member.MultiLineString.LineStringMembers.resize(reader.GetCount(sizeof(uint32_t)));
        for (TLineString& line : member.MultiLineString.LineStringMembers)
            reader.GetArray(line.Coordinates.Items);
        reader.GetArray(member.MultiPoint.PointMembers);
        // Leftover bytes mean the record did not match its size field, so the file is treated as
        // unreadable.
        if (!reader.AtEnd())
            CannotReadBack();
        // The member is reused by the next record of its type, so the handler must copy anything
        // it keeps.
        aHandler(member);
    }
    if (std::ferror(file))
        CannotReadBack();
}

} // namespace Plankat
