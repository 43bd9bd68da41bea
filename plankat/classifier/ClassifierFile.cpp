#include "plankat/classifier/ClassifierFile.h"

#include "plankat/classifier/MetaRefBooks.h"
#include "plankat/support/Exceptions.h"
#include "plankat/classifier/resources/Resources.h"
#include "plankat/support/Text.h"
#include "plankat/support/ZipReader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Plankat {

const char* const TClassifierFile::ClassifierMember = "ПЛАНКАТ.xml";
const char* const TClassifierFile::RefBooksMember = "РЕЕСТР_СЛОВАРЕЙ_10.xml";
const char* const TClassifierFile::MapperMember = "СВЯЗЬ_ЗЕМИС_10.xml";
const char* const TClassifierFile::ClassifierStylesMember = "СТИЛИ_ПЛАНКАТ.xml";

namespace {

std::string ProgramFolder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Env(const std::string& aName)
{
    const char* v = std::getenv(aName.c_str());
    return v ? v : "";
}

// A read-only stream over bytes that live elsewhere (no copy).
class TMemoryBuf : public std::streambuf {
public:
    explicit TMemoryBuf(std::string_view aBytes)
    {
        char* p = const_cast<char*>(aBytes.data());
        setg(p, p, p + aBytes.size());
    }

protected:
    pos_type seekoff(off_type anOff, std::ios_base::seekdir aDir, std::ios_base::openmode aMode) override
    {
        off_type base = aDir == std::ios_base::beg ? 0 : aDir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
        return seekpos(pos_type(base + anOff), aMode);
    }
    pos_type seekpos(pos_type aPos, std::ios_base::openmode) override
    {
        if (aPos < 0 || off_type(aPos) > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + off_type(aPos), egptr());
        return aPos;
    }
};

class TMemoryStream : public std::istream {
public:
    explicit TMemoryStream(std::string_view aBytes) : std::istream(nullptr), FBuf(aBytes) { rdbuf(&FBuf); }

private:
    TMemoryBuf FBuf;
};

} // namespace

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromResource(const std::string& aResourceName)
{
    auto bytes = FindResource(aResourceName);
    if (!bytes)
        throw EPlankatAddonException(Format("Ресурс \"%s\" не найден", {aResourceName}));
    auto stream = std::make_unique<TMemoryStream>(*bytes);
    std::istream* raw = stream.get();
    return std::make_unique<TClassifierDataFile>(raw, std::move(stream));
}

std::string ExpandEnvironmentStrings(const std::string& aText)
{
    std::string out;
    for (size_t i = 0; i < aText.size();) {
        char c = aText[i];
        if (c == '%') {
            size_t end = aText.find('%', i + 1);
            if (end != std::string::npos && end > i + 1) {
                out += Env(aText.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
        } else if (c == '$' && i + 1 < aText.size()) {
            if (aText[i + 1] == '{') {
                size_t end = aText.find('}', i + 2);
                if (end != std::string::npos) {
                    out += Env(aText.substr(i + 2, end - i - 2));
                    i = end + 1;
                    continue;
                }
            } else if (IsNameChar(aText[i + 1])) {
                size_t end = i + 1;
                while (end < aText.size() && IsNameChar(aText[end]))
                    ++end;
                out += Env(aText.substr(i + 1, end - i - 1));
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromFile(const std::string& aFileName)
{
    std::filesystem::path path(ExpandEnvironmentStrings(aFileName));
    if (path.is_relative())
        path = std::filesystem::path(ProgramFolder()) / path;
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*stream)
        throw EInOutError(Format("Не удалось открыть файл \"%s\"", {path.string()}));
    std::istream* raw = stream.get();
    return std::make_unique<TClassifierDataFile>(raw, std::move(stream));
}

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromFolder(const std::string& aFolderPath)
{
    return std::make_unique<TClassifierFolder>(aFolderPath);
}

std::unique_ptr<TClassifierFile> TClassifierFile::OpenFromStream(std::istream& aStream)
{
    return std::make_unique<TClassifierDataFile>(&aStream, nullptr);
}

TClassifierDataFile::TClassifierDataFile(std::istream* aStream, std::unique_ptr<std::istream> anOwnedStream)
    : FStream(aStream), FOwnedStream(std::move(anOwnedStream))
{
}

std::unique_ptr<std::istream> TClassifierDataFile::TryLoadMember(const std::string& aMemberName)
{
    FStream->clear();
    FStream->seekg(0);
    if (!*FStream)
        throw EInOutError("Ошибка чтения архива классификатора: поток не позиционируется");
    TZipReader zip(ReadWholeStream(*FStream));
    auto index = zip.Locate(aMemberName);
    if (!index)
        return nullptr;
    return std::make_unique<std::istringstream>(zip.Read(*index));
}

std::unique_ptr<std::istream> TClassifierFolder::TryLoadMember(const std::string& aMemberName)
{
    std::string path = FFolderPath;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += aMemberName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*stream)
        throw EInOutError(Format("Не удалось открыть файл \"%s\"", {path}));
    return stream;
}

} // namespace Plankat
