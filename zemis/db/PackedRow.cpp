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
    aOut.reserve(aOut.size() + aCount * 16 + 64);
    for (int c = aFirst; c < aFirst + int(aCount); ++c) {
        switch (aRow.Type(c)) {
        case SQLITE_INTEGER:
            aOut += pkInteger;
            Put<int64_t>(aOut, aRow.Int(c));
            break;
        case SQLITE_FLOAT:
            aOut += pkFloat;
            Put<double>(aOut, aRow.Float(c));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            std::string_view text = aRow.BlobView(c);
            aOut += pkText;
            Put<uint32_t>(aOut, uint32_t(text.size()));
            aOut.append(text);
            break;
        }
        default: aOut += pkNull;
        }
    }
}

TZemisVariant PackedValue(std::string_view aPacked, size_t anIndex)
{
    size_t pos = 0;
    for (size_t i = 0; pos < aPacked.size(); ++i) {
        char kind = aPacked[pos++];
        size_t len = kind == pkNull ? 0 : 8;
        if (kind == pkText) {
            len = Get<uint32_t>(aPacked, pos);
            pos += sizeof(uint32_t);
        }
        if (i == anIndex) switch (kind) {
            case pkInteger: return TZemisVariant(Get<int64_t>(aPacked, pos));
            case pkFloat: return TZemisVariant(Get<double>(aPacked, pos));
            case pkText: return TZemisVariant(std::string(aPacked.substr(pos, len)));
            default: return TZemisVariant();
            }
        pos += len;
    }
    return TZemisVariant();
}

} // namespace Zemis
