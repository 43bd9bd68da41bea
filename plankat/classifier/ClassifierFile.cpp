/*
 * Opens a classifier package from an embedded resource, a file, a folder or a caller's stream, and
 * reads its named members within TPackageLimits. TryLoadMember works out how many bytes a member
 * may take from the per-member limit and from what earlier members have used, then calls
 * ReadMember. The data-file variant reads the whole archive into memory once and locates the
 * member in it; the folder variant opens the member as a regular file. Each member comes back as a
 * stream that owns its bytes.
 */
#include "plankat/classifier/ClassifierFile.h"

#include "plankat/classifier/MetaRefBooks.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/classifier/resources/Resources.h"
#include "plankat/support/Text.h"
#include "plankat/support/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Plankat {

const char* const TClassifierFile::ClassifierMember = "ПЛАНКАТ.xml";
const char* const TClassifierFile::RefBooksMember = "РЕЕСТР_СЛОВАРЕЙ_10.xml";
const char* const TClassifierFile::MapperMember = "СВЯЗЬ_ЗЕМИС_10.xml";
const char* const TClassifierFile::ClassifierStylesMember = "СТИЛИ_ПЛАНКАТ.xml";

namespace {

std::string ProgramFolder()
{
    std::error_code ec;
    // Linux only: the link names the running executable. On failure the folder is empty, and a
    // relative path then stays relative to the working directory.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The variable's value; aWritten (the reference as it stands in the text) when it is not set.
std::string Env(const std::string& aName, std::string_view aWritten)
{
    const char* v = std::getenv(aName.c_str());
    return v ? std::string(v) : std::string(aWritten);
}

// A read-only stream over bytes that live elsewhere (no copy).
class TMemoryBuf : public std::streambuf {
public:
    explicit TMemoryBuf(std::string_view aBytes)
    {
        // setg needs char*, but no put area is ever set, so the bytes are only read.
        char* p = const_cast<char*>(aBytes.data());
        setg(p, p, p + aBytes.size());
    }

protected:
    pos_type seekoff(off_type anOff, std::ios_base::seekdir aDir, std::ios_base::openmode aMode) override
    {
        // For 10 bytes, seekoff(-3, end) gives base 10 and position 7; seekoff(2, cur) after 4
        // bytes have been read gives position 6.
        off_type base = aDir == std::ios_base::beg ? 0 : aDir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
        return seekpos(pos_type(base + anOff), aMode);
    }
    pos_type seekpos(pos_type aPos, std::ios_base::openmode) override
    {
        // Positions 0 through size are allowed; anything else returns -1 and leaves the read
        // position where it was.
        if (aPos < 0 || off_type(aPos) > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + off_type(aPos), egptr());
        return aPos;
    }
};

class TMemoryStream : public std::istream {
public:
    // FBuf is built after the istream base, so the base starts with no buffer and is pointed at
    // FBuf in the body.
    explicit TMemoryStream(std::string_view aBytes) : std::istream(nullptr), FBuf(aBytes) { rdbuf(&FBuf); }

private:
    TMemoryBuf FBuf;
};

// A read-only stream that owns its bytes.
class TBytesStream : public std::istream {
public:
    explicit TBytesStream(std::string aBytes) : std::istream(nullptr), FBytes(std::move(aBytes)), FBuf(FBytes)
    {
        rdbuf(&FBuf);
    }

private:
    // Declared before FBuf so that the string exists when FBuf is built over its data; swapping
    // the two members would make FBuf view a string not yet built.
    std::string FBytes;
    TMemoryBuf FBuf;
};

EInOutError ArchiveTooLarge(const TPackageLimits& aLimits)
{
    return EInOutError(Format("Архив пакета больше допустимого размера (%d байт)", {(long long)aLimits.MaxPackageSize}));
}

// The file opened for reading, with its size; nullptr when there is no such file. Anything but a
// regular file is refused without reading from it (opening never waits for a FIFO's writer).
std::unique_ptr<std::ifstream> OpenRegularFile(const std::string& aPath, uint64_t& aSize)
{
    // ENOENT and ENOTDIR mean there is no such file and give null; any other open error throws
    // CannotOpenFile.
    int fd = ::open(aPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return nullptr;
        throw CannotOpenFile(aPath);
    }
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Reopening through the descriptor reads the very file checked, whatever happens to the name.
    std::unique_ptr<std::ifstream> stream;
    if (regular)
        stream = std::make_unique<std::ifstream>("/proc/self/fd/" + std::to_string(fd), std::ios::binary);
    ::close(fd);
    // The descriptor is already closed on both paths, so neither throw leaks it.
    if (!regular)
        throw EInOutError(Format("\"%s\" не является обычным файлом", {aPath}));
    if (!*stream)
        throw CannotOpenFile(aPath);
    aSize = uint64_t(st.st_size);
    return stream;
}

} // namespace

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromResource(const std::string& aResourceName)
{
    auto bytes = FindResource(aResourceName);
    if (!bytes)
        throw EPlankatAddonException(Format("Ресурс \"%s\" не найден", {aResourceName}));
    auto stream = std::make_unique<TMemoryStream>(*bytes);
    // The raw pointer is taken before the unique_ptr is moved, because argument evaluation order
    // is unspecified and get() after the move would give null.
    std::istream* raw = stream.get();
    return std::make_unique<TClassifierDataFile>(raw, std::move(stream), TPackageLimits{});
}

std::string ExpandEnvironmentStrings(const std::string& aText)
{
    std::string out;
    // With HOME=/h, "%HOME%/a ${X} $Y_1" becomes "/h/a " followed by X's value, a space and Y_1's
    // value. An unset variable keeps its reference as written, so an unset X leaves "${X}".
    for (size_t i = 0; i < aText.size();) {
        char c = aText[i];
        if (c == '%') {
            size_t end = aText.find('%', i + 1);
            // In "%%", end is i + 1, so the first % is copied as text and the second starts a new
            // scan.
            if (end != std::string::npos && end > i + 1) {
                out += Env(aText.substr(i + 1, end - i - 1), std::string_view(aText).substr(i, end + 1 - i));
                i = end + 1;
                continue;
            }
        } else if (c == '$' && i + 1 < aText.size()) {
            if (aText[i + 1] == '{') {
                size_t end = aText.find('}', i + 2);
                // An unclosed "${" is copied as plain text, one character at a time.
                if (end != std::string::npos) {
                    out += Env(aText.substr(i + 2, end - i - 2), std::string_view(aText).substr(i, end + 1 - i));
                    i = end + 1;
                    continue;
                }
            } else if (IsNameChar(aText[i + 1])) {
                size_t end = i + 1;
                while (end < aText.size() && IsNameChar(aText[end]))
                    ++end;
                out += Env(aText.substr(i + 1, end - i - 1), std::string_view(aText).substr(i, end - i));
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromFile(const std::string& aFileName, const TPackageLimits& aLimits)
{
    std::filesystem::path path(ExpandEnvironmentStrings(aFileName));
    // Relative names resolve against the executable's folder, after expansion.
    if (path.is_relative())
        path = std::filesystem::path(ProgramFolder()) / path;
    uint64_t size = 0;
    auto stream = OpenRegularFile(path.string(), size);
    if (!stream)
        throw CannotOpenFile(path.string());
    // The size is checked before any byte is read, so an oversized file fails without being
    // loaded.
    if (size > aLimits.MaxPackageSize)
        throw ArchiveTooLarge(aLimits);
    std::istream* raw = stream.get();
    return std::make_unique<TClassifierDataFile>(raw, std::move(stream), aLimits);
}

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromFolder(const std::string& aFolderPath, const TPackageLimits& aLimits)
{
    return std::make_unique<TClassifierFolder>(aFolderPath, aLimits);
}

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromStream(std::istream& aStream, const TPackageLimits& aLimits)
{
    // The caller keeps ownership and must keep the stream alive until the archive has been read
    // into memory.
    return std::make_unique<TClassifierDataFile>(&aStream, nullptr, aLimits);
}

std::unique_ptr<std::istream> TClassifierFile::TryLoadMember(const std::string& aMemberName)
{
    uint64_t others = 0;
    // Sums the bytes of the members already read, leaving out an earlier read of this same member,
    // which the new read replaces.
    for (const auto& [name, size] : FMemberSizes)
        if (name != aMemberName)
            others += size;
    // min(others, MaxPackageSize) keeps the unsigned subtraction from wrapping. With a package
    // limit of 100, a member limit of 60 and others at 70, the limit is min(60, 30) = 30; with
    // others at 120 it is 0.
    uint64_t limit = std::min(FLimits.MaxMemberSize, FLimits.MaxPackageSize - std::min(others, FLimits.MaxPackageSize));
    std::string bytes;
    switch (ReadMember(aMemberName, limit, bytes)) {
    case TMemberRead::Absent:
        return nullptr;
    case TMemberRead::TooLarge:
        // The bound that was reached picks the message: when the limit equals MaxMemberSize the
        // member alone is too large, otherwise the package total is.
        if (limit == FLimits.MaxMemberSize)
            throw EInOutError(Format("Файл \"%s\" пакета больше допустимого размера (%d байт)",
                                     {aMemberName, (long long)limit}));
        throw EInOutError(Format("Файлы пакета вместе больше допустимого размера (%d байт): \"%s\" уже не помещается",
                                 {(long long)FLimits.MaxPackageSize, aMemberName}));
    case TMemberRead::Read:
        break;
    }
    // Recorded so that later members count this one toward the package limit.
    FMemberSizes[aMemberName] = bytes.size();
    return std::make_unique<TBytesStream>(std::move(bytes));
}

TClassifierDataFile::TClassifierDataFile(std::istream* aStream, std::unique_ptr<std::istream> anOwnedStream,
                                         const TPackageLimits& aLimits)
    : TClassifierFile(aLimits), FStream(aStream), FOwnedStream(std::move(anOwnedStream))
{
}

TClassifierDataFile::~TClassifierDataFile() = default;

TZipReader& TClassifierDataFile::ZipFile()
{
    if (FZipFile)
        return *FZipFile;
    // clear() resets eof or fail flags left by earlier reads so that the seek to the start can
    // succeed.
    FStream->clear();
    FStream->seekg(0);
    if (!*FStream)
        throw EInOutError("Ошибка чтения архива классификатора: поток не позиционируется");
    std::string bytes;
    // The whole archive, up to MaxPackageSize, is read into memory once; later calls return the
    // cached reader.
    if (!ReadStreamWithin(*FStream, FLimits.MaxPackageSize, bytes))
        throw ArchiveTooLarge(FLimits);
    FZipFile = std::make_unique<TZipReader>(std::move(bytes));
    // The archive is in memory now: an owned file is no longer needed.
    FOwnedStream.reset();
    // Cleared so that a stream passed to OpenFromStream is not touched again.
    FStream = nullptr;
    return *FZipFile;
}

TClassifierFile::TMemberRead TClassifierDataFile::ReadMember(const std::string& aMemberName, uint64_t aLimit,
                                                             std::string& aBytes)
{
    TZipReader& zip = ZipFile();
    auto index = zip.Locate(aMemberName);
    if (!index)
        return TMemberRead::Absent;
    return zip.ReadWithin(*index, aLimit, aBytes) ? TMemberRead::Read : TMemberRead::TooLarge;
}

TClassifierFile::TMemberRead TClassifierFolder::ReadMember(const std::string& aMemberName, uint64_t aLimit,
                                                           std::string& aBytes)
{
    std::string path = FFolderPath;
    // Adds a separator only when one is missing; an empty folder path yields the bare member name.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += aMemberName;
    uint64_t size = 0;
    auto stream = OpenRegularFile(path, size);
    if (!stream)
        return TMemberRead::Absent;
    // The fstat size rejects a large file before it is read, and a false result from
    // ReadStreamWithin is also treated as too large.
    if (size > aLimit || !ReadStreamWithin(*stream, aLimit, aBytes))
        return TMemberRead::TooLarge;
    return TMemberRead::Read;
}

} // namespace Plankat
