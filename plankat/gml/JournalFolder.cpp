/*
 * Formats the current local time with strftime; a result too long for the 64-byte buffer gives an
 * empty string, because strftime then returns 0.
 */
#include "plankat/gml/JournalFolder.h"

#include <ctime>

namespace Plankat {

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
