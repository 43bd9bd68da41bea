#include "zemis/db/PackedRow.h"

#include "zemis/db/SqliteConnection.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

namespace Zemis {

using Plankat::TZemisVariant;

namespace {

enum : char { pkNull, pkInteger, pkFloat, pkText };

template <class T> void Put(std::string& s, T v)
{
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    s.append(buf, sizeof(T));
}

template <class T> T Get(std::string_view s, size_t aPos)
{
    T v;
    std::memcpy(&v, s.data() + aPos, sizeof(T));
    return v;
}

} // namespace

void PackColumns(const TSqliteStatement& aRow, int aFirst, size_t aCount, std::string& aOut)
{
    // The count and a table of value offsets come first, so that one value is found directly.
    aOut.clear();
    aOut.reserve((aCount + 1) * sizeof(uint32_t) + aCount * 16 + 64);
    Put<uint32_t>(aOut, uint32_t(aCount));
    aOut.resize((aCount + 1) * sizeof(uint32_t));
    for (size_t i = 0; i < aCount; ++i) {
        int c = aFirst + int(i);
        uint32_t at = uint32_t(aOut.size());
        std::memcpy(aOut.data() + (i + 1) * sizeof(uint32_t), &at, sizeof at);
        sqlite3_value* v = aRow.Value(c);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            aOut += pkInteger;
            Put<int64_t>(aOut, sqlite3_value_int64(v));
            break;
        case SQLITE_FLOAT:
            aOut += pkFloat;
            Put<double>(aOut, sqlite3_value_double(v));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            auto p = static_cast<const char*>(sqlite3_value_blob(v));
            uint32_t n = p ? uint32_t(sqlite3_value_bytes(v)) : 0;
            aOut += pkText;
            Put<uint32_t>(aOut, n);
            aOut.append(p ? p : "", n);
            break;
        }
        default: aOut += pkNull;
        }
    }
}

TZemisVariant PackedValue(std::string_view aPacked, size_t anIndex)
{
    if (aPacked.empty() || anIndex >= Get<uint32_t>(aPacked, 0)) return TZemisVariant();
    size_t pos = Get<uint32_t>(aPacked, (anIndex + 1) * sizeof(uint32_t));
    char kind = aPacked[pos++];
    switch (kind) {
    case pkInteger: return TZemisVariant(Get<int64_t>(aPacked, pos));
    case pkFloat: return TZemisVariant(Get<double>(aPacked, pos));
    case pkText: return TZemisVariant(std::string(aPacked.substr(pos + sizeof(uint32_t), Get<uint32_t>(aPacked, pos))));
    default: return TZemisVariant();
    }
}

} // namespace Zemis
