#include "plankat/gml/JournalFolder.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace Plankat {

std::string GmlJournalFolder(const std::string& aName)
{
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    std::filesystem::path folder = base / aName;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw EInOutError(Format("Не удалось создать папку \"%s\": %s", {folder.string(), ec.message()}));
    return folder.string();
}

std::string LocalTimeText(const char* aFormat)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, aFormat, &local);
    return std::string(buffer, n);
}

void WriteJournalFile(const std::string& aPath, const std::string& aText)
{
    std::string temporary = aPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << aText;
        out.close();
        if (!out)
            throw EInOutError(Format("Не удалось записать файл \"%s\"", {aPath}));
    }
    std::error_code ec;
    std::filesystem::rename(temporary, aPath, ec);
    if (ec)
        throw EInOutError(Format("Не удалось записать файл \"%s\": %s", {aPath, ec.message()}));
}

} // namespace Plankat
