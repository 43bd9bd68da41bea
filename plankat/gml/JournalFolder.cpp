#include "plankat/gml/JournalFolder.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"

#include <ctime>
#include <filesystem>

namespace Plankat {

std::string GmlJournalFolder(const std::string& aName)
{
    std::filesystem::path folder = std::filesystem::path(UserBaseFolder("XDG_DATA_HOME", ".local/share")) / aName;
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

} // namespace Plankat
