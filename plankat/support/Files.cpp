/*
 * Builds the error for a file that cannot be opened, replaces a file's content through a temporary
 * sibling renamed over it, and finds the user's base and data folders from the environment.
 * UserDataFolder builds on UserBaseFolder and creates the folder it returns.
 */
#include "plankat/support/Files.h"

#include "plankat/support/Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Plankat {

EInOutError CannotOpenFile(const std::string& aPath)
{
    return EInOutError(Format("Не удалось открыть файл \"%s\"", {aPath}));
}

void WriteFileReplacing(const std::string& aPath, std::string_view aText)
{
    std::string temporary = aPath + ".tmp";
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(aText.data(), std::streamsize(aText.size()));
        // The stream is closed before it is checked, so a failure while flushing the last bytes is
        // caught too.
        out.close();
        if (!out) {
            // The temporary file is removed quietly; ec absorbs any error of the removal so the
            // write error is the one raised.
            std::filesystem::remove(temporary, ec);
            throw EInOutError(Format("Не удалось записать файл \"%s\"", {aPath}));
        }
    }
    std::filesystem::rename(temporary, aPath, ec);
    if (ec) {
        // The reason is copied before ec is reused by the cleanup, which would overwrite it.
        std::string why = ec.message();
        std::filesystem::remove(temporary, ec);
        throw EInOutError(Format("Не удалось записать файл \"%s\": %s", {aPath, why}));
    }
}

std::string UserBaseFolder(const char* anEnvironment, const char* aBelowHome)
{
    // An empty variable counts as unset, as HOME does below.
    if (const char* folder = std::getenv(anEnvironment); folder && *folder)
        return folder;
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / aBelowHome).string();
    return std::filesystem::temp_directory_path().string();
}

std::string UserDataFolder(const std::string& aName)
{
    std::filesystem::path folder = std::filesystem::path(UserBaseFolder("XDG_DATA_HOME", ".local/share")) / aName;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw EInOutError(Format("Не удалось создать папку \"%s\": %s", {folder.string(), ec.message()}));
    return folder.string();
}

} // namespace Plankat
