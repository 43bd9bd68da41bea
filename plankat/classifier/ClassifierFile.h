#pragma once
// A classifier package: the four member files, read from a ZIP archive (a file or any stream) or
// from a folder. Every member is read whole into memory, within limits that hold for both kinds of
// package: no member larger than MaxMemberSize, no more than MaxPackageSize for the members together
// (and for a ZIP archive itself). Only regular files are read: a FIFO, a device or a folder in the
// place of a file is refused before anything is read from it.
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>

namespace Plankat {

class TZipReader;

// How much a package may hold.
struct TPackageLimits {
    uint64_t MaxMemberSize = uint64_t(256) << 20;  // one member, inflated
    uint64_t MaxPackageSize = uint64_t(512) << 20; // the members together; a ZIP archive itself
};

class TClassifierFile {
public:
    static const char* const ClassifierMember;      // "ПЛАНКАТ.xml"
    static const char* const RefBooksMember;        // "РЕЕСТР_СЛОВАРЕЙ_10.xml"
    static const char* const MapperMember;          // "СВЯЗЬ_ЗЕМИС_10.xml"
    static const char* const ClassifierStylesMember; // "СТИЛИ_ПЛАНКАТ.xml"

    explicit TClassifierFile(const TPackageLimits& aLimits) : FLimits(aLimits) {}
    virtual ~TClassifierFile() = default;

    // Each gives a stream holding the whole member, or nullptr when the package has no such member.
    std::unique_ptr<std::istream> TryLoadClassifierStream() { return TryLoadMember(ClassifierMember); }
    std::unique_ptr<std::istream> TryLoadRefBooksStream() { return TryLoadMember(RefBooksMember); }
    std::unique_ptr<std::istream> TryLoadMapperStream() { return TryLoadMember(MapperMember); }
    std::unique_ptr<std::istream> TryLoadClassifierStylesStream() { return TryLoadMember(ClassifierStylesMember); }
    // Raises EInOutError naming the member when it is larger than the limits allow or is no regular
    // file. Reading the same member again counts it once towards the package limit.
    std::unique_ptr<std::istream> TryLoadMember(const std::string& aMemberName);

    // A ZIP file. Environment variables ($NAME, ${NAME}, %NAME%) are expanded; a relative name is
    // taken from the folder of the running program. Raises EInOutError when the file cannot be opened
    // or is no regular file.
    static std::unique_ptr<TClassifierFile> OpenFromFile(const std::string& aFileName, const TPackageLimits& aLimits = {});
    static std::unique_ptr<TClassifierFile> OpenFromFolder(const std::string& aFolderPath, const TPackageLimits& aLimits = {});
    // A ZIP archive in the caller's stream (not owned; it must outlive the package). The archive is
    // read once, from the stream's beginning wherever it is positioned, at the first member read.
    static std::unique_ptr<TClassifierFile> OpenFromStream(std::istream& aStream, const TPackageLimits& aLimits = {});
    // The package linked into the module under that name; raises "Ресурс \"%s\" не найден".
    static std::unique_ptr<TClassifierFile> OpenFromResource(const std::string& aResourceName);

protected:
    enum class TMemberRead { Absent, Read, TooLarge };
    // The whole member into aBytes, or TooLarge as soon as it proves larger than aLimit bytes.
    virtual TMemberRead ReadMember(const std::string& aMemberName, uint64_t aLimit, std::string& aBytes) = 0;

    const TPackageLimits FLimits;

private:
    std::map<std::string, uint64_t> FMemberSizes; // bytes of each member read so far
};

// Members of a ZIP archive. The archive is read and opened once, at the first member read.
class TClassifierDataFile : public TClassifierFile {
public:
    TClassifierDataFile(std::istream* aStream, std::unique_ptr<std::istream> anOwnedStream, const TPackageLimits& aLimits = {});
    ~TClassifierDataFile() override;

protected:
    TMemberRead ReadMember(const std::string& aMemberName, uint64_t aLimit, std::string& aBytes) override;

private:
    TZipReader& ZipFile();

    std::istream* FStream;
    std::unique_ptr<std::istream> FOwnedStream;
    std::unique_ptr<TZipReader> FZipFile;
};

// Members as files of a folder.
class TClassifierFolder : public TClassifierFile {
public:
    explicit TClassifierFolder(std::string aFolderPath, const TPackageLimits& aLimits = {})
        : TClassifierFile(aLimits), FFolderPath(std::move(aFolderPath))
    {
    }

protected:
    TMemberRead ReadMember(const std::string& aMemberName, uint64_t aLimit, std::string& aBytes) override;

private:
    std::string FFolderPath;
};

// Expands $NAME, ${NAME} and %NAME% from the environment; a name that is not set stays as written.
std::string ExpandEnvironmentStrings(const std::string& aText);

} // namespace Plankat
