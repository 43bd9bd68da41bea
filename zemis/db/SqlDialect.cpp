/*
 * Holds what every dialect shares: fitting a name to the engine's length limit, and the error
 * thrown when object numbers run out.
 */
#include "zemis/db/SqlDialect.h"

#include "plankat/host/ZemisAPI.h"

#include <cstdio>

namespace Zemis {

std::string TSqlDialect::EngineName(const std::string& aName) const
{
    const size_t max = MaxNameBytes();
    if (aName.size() <= max) return aName;
    uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (unsigned char ch : aName) hash = (hash ^ ch) * 1099511628211ULL;
    char suffix[18];
    std::snprintf(suffix, sizeof suffix, "$%016llx", static_cast<unsigned long long>(hash));
    // The 17-byte suffix replaces the tail. With a limit of 63, 46 bytes are kept, plus "$" and 16
    // hex digits.
    size_t keep = max - (sizeof suffix - 1);
    // Cut at the start of a character.
    while (keep > 0 && (static_cast<unsigned char>(aName[keep]) & 0xC0) == 0x80) --keep;
    return aName.substr(0, keep) + suffix;
}

void TSqlDialect::NumbersExhausted() { throw Plankat::EZemisHostError("Исчерпаны номера объектов базы данных"); }

} // namespace Zemis
