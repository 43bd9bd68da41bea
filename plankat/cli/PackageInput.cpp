/*
 * Opens the classifier package for a command. An empty path opens the built-in resource, a
 * directory opens as a folder, and any other existing path opens as a file. It also loads a
 * package into storage and can replace the storage's link table with one read from a file.
 */
#include "PackageInput.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <filesystem>

namespace PlankatCli {

using namespace Plankat;

std::unique_ptr<TClassifierFile> OpenPackage(const std::string& aPath)
{
    namespace fs = std::filesystem;
    if (aPath.empty())
        return TClassifierFile::OpenFromResource("DEFAULT_CLASSIFIER");
    std::error_code ec;
    // With an error code, a failed check counts as "not a directory", so the path goes on to the
    // existence check.
    if (fs::is_directory(aPath, ec))
        return TClassifierFile::OpenFromFolder(aPath);
    if (!fs::exists(aPath, ec))
        throw EInOutError(Format("Пакет \"%s\" не найден", {aPath}));
    // The file is opened by its absolute path, resolved against the current directory.
    return TClassifierFile::OpenFromFile(fs::absolute(aPath).string());
}

void LoadPackage(TMetaObjectStorage& aStorage, TClassifierFile& aPackage)
{
    if (!aStorage.LoadPackage(aPackage))
        throw EInOutError(Format("В пакете нет \"%s\" или \"%s\"",
                                 {TClassifierFile::ClassifierMember, TClassifierFile::RefBooksMember}));
}

// Loads the file's table before linking it to the host database.
void BindLinkTable(TMetaObjectStorage& aStorage, const std::string& aLinksFile)
{
    aStorage.FClassifierMap->LoadFromFile(aLinksFile);
    aStorage.FClassifierMap->LinkClassifierWithZemis();
}

} // namespace PlankatCli
