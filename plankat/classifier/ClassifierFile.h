#pragma once
// A classifier package: the four member files, read from a ZIP archive (a file or any stream) or
// from a folder.
#include <istream>
#include <memory>
#include <string>

namespace Plankat {

class TClassifierFile {
public:
    static const char* const ClassifierMember;      // "ПЛАНКАТ.xml"
    static const char* const RefBooksMember;        // "РЕЕСТР_СЛОВАРЕЙ_10.xml"
    static const char* const MapperMember;          // "СВЯЗЬ_ЗЕМИС_10.xml"
    static const char* const ClassifierStylesMember; // "СТИЛИ_ПЛАНКАТ.xml"

    virtual ~TClassifierFile() = default;

    // Each gives a stream holding the whole member, or nullptr when the package has no such member.
    std::unique_ptr<std::istream> TryLoadClassifierStream() { return TryLoadMember(ClassifierMember); }
    std::unique_ptr<std::istream> TryLoadRefBooksStream() { return TryLoadMember(RefBooksMember); }
    std::unique_ptr<std::istream> TryLoadMapperStream() { return TryLoadMember(MapperMember); }
    std::unique_ptr<std::istream> TryLoadClassifierStylesStream() { return TryLoadMember(ClassifierStylesMember); }
    virtual std::unique_ptr<std::istream> TryLoadMember(const std::string& aMemberName) = 0;

    // A ZIP file. Environment variables ($NAME, ${NAME}, %NAME%) are expanded; a relative name is
    // taken from the folder of the running program. Raises EInOutError when the file cannot be opened.
    static std::unique_ptr<TClassifierFile> OpenFromFile(const std::string& aFileName);
    static std::unique_ptr<TClassifierFile> OpenFromFolder(const std::string& aFolderPath);
    // A ZIP archive in the caller's stream (not owned; it must outlive the package). Every member read
    // starts from the stream's beginning, wherever it is positioned.
    static std::unique_ptr<TClassifierFile> OpenFromStream(std::istream& aStream);
    // The package linked into the module under that name; raises "Ресурс \"%s\" не найден".
    static std::unique_ptr<TClassifierFile> OpenFromResource(const std::string& aResourceName);
};

// Members of a ZIP archive.
class TClassifierDataFile : public TClassifierFile {
public:
    TClassifierDataFile(std::istream* aStream, std::unique_ptr<std::istream> anOwnedStream);
    std::unique_ptr<std::istream> TryLoadMember(const std::string& aMemberName) override;

private:
    std::istream* FStream;
    std::unique_ptr<std::istream> FOwnedStream;
};

// Members as files of a folder.
class TClassifierFolder : public TClassifierFile {
public:
    explicit TClassifierFolder(std::string aFolderPath) : FFolderPath(std::move(aFolderPath)) {}
    std::unique_ptr<std::istream> TryLoadMember(const std::string& aMemberName) override;

private:
    std::string FFolderPath;
};

// Expands $NAME, ${NAME} and %NAME% from the environment; unknown names expand to nothing.
std::string ExpandEnvironmentStrings(const std::string& aText);

} // namespace Plankat
