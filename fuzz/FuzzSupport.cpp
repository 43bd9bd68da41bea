/*
 * Gives the fuzz targets one temporary folder for each process, which mkdtemp creates on first use
 * and the static's destructor removes at normal exit. Files written into it replace any earlier
 * file of the same name, so each input reuses the same path. SplitAt cuts an input into lines, and
 * Broken stops the run when a checked invariant fails.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace PlankatFuzz {

namespace {

class TFolder {
public:
    TFolder()
    {
        // mkdtemp replaces the trailing six X's in place, so the pattern must be a writable
        // buffer, and after the call it holds the folder's path.
        std::string pattern = (std::filesystem::temp_directory_path() / "plankat-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("plankat-fuzz: mkdtemp");
            std::abort();
        }
        FPath = pattern;
    }
    ~TFolder()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor that
        // runs at exit.
        std::filesystem::remove_all(FPath, ec);
    }
    std::string FPath;
};

} // namespace

const std::string& TempFolder()
{
    // A function-local static is created on the first call and destroyed at normal exit.
    static TFolder folder;
    return folder.FPath;
}

std::string WriteTempFile(const std::string& aName, std::string_view aBytes)
{
    std::string path = TempFolder() + "/" + aName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(aBytes.data(), std::streamsize(aBytes.size()));
    // A failed write leaves the stream failed, so flush reports it and the target stops instead of
    // reading a truncated file.
    if (!out.flush())
        Broken("cannot write the temporary file", path);
    return path;
}

std::string ReadFileBytes(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SplitAt(std::string_view aText, std::string_view aSeparator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    // Example: "a\n\nb" split at "\n" gives "a", "" and "b", and an empty text gives one empty
    // part.
    for (size_t at = aText.find(aSeparator); at != std::string_view::npos; at = aText.find(aSeparator, from)) {
        parts.emplace_back(aText.substr(from, at - from));
        from = at + aSeparator.size();
    }
    parts.emplace_back(aText.substr(from));
    return parts;
}

void Broken(const char* aWhat, std::string_view aDetail)
{
    std::fprintf(stderr, "plankat-fuzz: %s: %.*s\n", aWhat, int(aDetail.size()), aDetail.data());
    std::abort();
}

} // namespace PlankatFuzz
