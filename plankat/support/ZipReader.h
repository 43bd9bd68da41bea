#pragma once
// Read-only access to a ZIP archive held in memory (libzip). Entry names that are valid UTF-8 are UTF-8,
// with or without the UTF-8 name flag; any other name is CP866 (what Russian archivers write). Reading
// an entry never trusts the sizes the archive claims: memory grows with the bytes that actually
// inflate, up to a limit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace Plankat {

class TZipReader {
public:
    // Largest entry the reader inflates.
    static constexpr uint64_t MaxEntrySize = uint64_t(256) << 20;

    // Opens the archive; raises EInOutError "Ошибка открытия ZIP-архива: ..." when the bytes are not a
    // readable archive (not a ZIP, truncated, inconsistent central directory).
    explicit TZipReader(std::string aBytes);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    size_t Count() const;
    // The entry's name, decoded to UTF-8.
    std::string EntryName(size_t anIndex) const;
    // The first entry whose decoded name equals aName with Latin letters compared case-insensitively
    // (other characters exactly); failing that, libzip's own name lookup.
    std::optional<size_t> Locate(std::string_view aName) const;
    // The whole inflated entry. Raises EInOutError naming the entry when it is damaged or encrypted,
    // when its data do not match the size the directory gives, or when it is larger than aLimit.
    std::string Read(size_t anIndex, uint64_t aLimit = MaxEntrySize) const;
    // As Read, but an entry larger than aLimit (claimed or inflated) gives false instead of an error;
    // inflating stops as soon as the data pass aLimit.
    bool ReadWithin(size_t anIndex, uint64_t aLimit, std::string& aBytes) const;

private:
    std::string FBytes;
    zip* FZip = nullptr;
};

} // namespace Plankat
