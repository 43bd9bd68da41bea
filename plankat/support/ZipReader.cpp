/*
 * Opens a ZIP archive held in memory through libzip and reads its entries. The constructor keeps
 * the bytes in FBytes and points a libzip buffer source at them with freep 0, so libzip never
 * frees them; FZip must therefore not outlive FBytes. Entry names are decoded on each call, and
 * Locate scans every entry. Reads inflate through a fixed buffer into a string that is never
 * allowed past the caller's limit.
 */
#include "plankat/support/ZipReader.h"

#include "plankat/support/Codepage.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <zip.h>

#include <algorithm>

namespace Plankat {

namespace {

std::string ErrorText(zip_error_t& anError)
{
    // Copies libzip's message, then releases the error, so each throw site frees it once.
    std::string text = zip_error_strerror(&anError);
    zip_error_fini(&anError);
    return text;
}

} // namespace

TZipReader::TZipReader(std::string aBytes) : FBytes(std::move(aBytes))
{
    // libzip takes zero bytes for an empty archive; a package of zero bytes is no archive at all.
    if (FBytes.empty())
        throw EInOutError("Ошибка открытия ZIP-архива: нет данных");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(FBytes.data(), FBytes.size(), 0, &error);
    if (!source)
        throw EInOutError("Ошибка открытия ZIP-архива: " + ErrorText(error));
    // On success the archive takes over the source; on failure it stays with the caller, hence the
    // zip_source_free below.
    FZip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!FZip) {
        zip_source_free(source);
        throw EInOutError("Ошибка открытия ZIP-архива: " + ErrorText(error));
    }
    zip_error_fini(&error);
}

TZipReader::~TZipReader()
{
    // zip_discard closes without writing anything back, matching the read-only open.
    if (FZip)
        zip_discard(FZip);
}

size_t TZipReader::Count() const
{
    zip_int64_t n = zip_get_num_entries(FZip, 0);
    // A negative count from libzip is reported as zero entries.
    return n < 0 ? 0 : size_t(n);
}

std::string TZipReader::EntryName(size_t anIndex) const
{
    // The raw flag skips libzip's own decoding, so the choice of encoding below is made here. An
    // index without a name gives an empty string.
    const char* raw = zip_get_name(FZip, anIndex, ZIP_FL_ENC_RAW);
    if (!raw)
        return {};
    // Archivers write UTF-8 names without the flag too; CP866 text is practically never valid UTF-8.
    if (IsValidUtf8(raw))
        return raw;
    return Cp866ToUtf8(raw);
}

std::optional<size_t> TZipReader::Locate(std::string_view aName) const
{
    size_t n = Count();
    // Compares decoded names, e.g. "Data.XML" matches "data.xml". The libzip lookup after the loop
    // sees the name as given.
    for (size_t i = 0; i < n; ++i)
        if (SameTextLatin(EntryName(i), aName))
            return i;
    std::string name(aName);
    zip_int64_t index = zip_name_locate(FZip, name.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    return size_t(index);
}

std::string TZipReader::Read(size_t anIndex, uint64_t aLimit) const
{
    std::string out;
    // False from ReadWithin means only "too large"; every other failure has already thrown. With
    // the default limit, the message shows 268435456.
    if (!ReadWithin(anIndex, aLimit, out))
        throw EInOutError(Format("Ошибка чтения \"%s\" из ZIP-архива: данные больше допустимого размера (%d байт)",
                                 {EntryName(anIndex), (long long)aLimit}));
    return out;
}

bool TZipReader::ReadWithin(size_t anIndex, uint64_t aLimit, std::string& aBytes) const
{
    // Three outcomes: true with the data, false when the claimed or inflated size passes aLimit,
    // or an exception. aBytes is filled only on success.
    aBytes.clear();
    std::string name = EntryName(anIndex);
    auto fail = [&](const std::string& aWhy) {
        return EInOutError(Format("Ошибка чтения \"%s\" из ZIP-архива: %s", {name, aWhy}));
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip, anIndex, 0, &st) != 0)
        throw fail(zip_strerror(FZip));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw fail("файл зашифрован");
    // A claimed size over the limit is refused before anything is inflated.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > aLimit)
        return false;
    zip_file_t* file = zip_fopen_index(FZip, anIndex, 0);
    if (!file)
        throw fail(zip_strerror(FZip));
    std::string out;
    // Grow with what actually inflates: a claimed size is only an upper bound here.
    out.reserve(size_t(std::min<uint64_t>(st.valid & ZIP_STAT_SIZE ? st.size : 0, 1 << 20)));
    char buffer[65536];
    for (;;) {
        zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            std::string why = zip_file_strerror(file);
            zip_fclose(file);
            throw fail(why);
        }
        if (got == 0)
            break;
        // Checked before appending, so out never exceeds aLimit; e.g. with limit 100000, the
        // second 65536-byte chunk (131072 in total) stops the read.
        if (out.size() + uint64_t(got) > aLimit) {
            zip_fclose(file);
            return false;
        }
        out.append(buffer, size_t(got));
    }
    // zip_fclose returns a libzip error code, which is turned into text through a temporary error
    // struct.
    int closeResult = zip_fclose(file);
    if (closeResult != 0) {
        zip_error_t error;
        zip_error_init_with_code(&error, closeResult);
        throw fail(ErrorText(error));
    }
    // Applies only when the directory states a size; inflated data shorter or longer than that
    // size count as damage.
    if ((st.valid & ZIP_STAT_SIZE) && out.size() != st.size)
        throw fail(Format("получено %d байт вместо %d", {(long long)out.size(), (long long)st.size}));
    aBytes = std::move(out);
    return true;
}

} // namespace Plankat
