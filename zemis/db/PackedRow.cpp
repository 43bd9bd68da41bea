/*
 * Packs a range of a statement's current-row columns into one buffer and reads single values back
 * from it. PackColumns writes the value count, leaves room for an offset table and fills in each
 * slot as it appends that value's kind byte and data. PackedValue jumps through that table to one
 * value without scanning the others. Text and blob columns are both stored as pkText, so a blob
 * comes back as a text variant.
 */
#include "zemis/db/PackedRow.h"

#include "zemis/db/DbConnection.h"

#include <cstdint>
#include <cstring>

namespace Zemis {

using Plankat::TZemisVariant;

namespace {

// The kind byte written before each value. A byte with any other value reads back as null.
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

void PackColumns(const TDbStatement& aRow, int aFirst, size_t aCount, std::string& aOut)
{
    // The count and a table of value offsets come first, so that one value is found directly.
    aOut.clear();
    aOut.reserve((aCount + 1) * sizeof(uint32_t) + aCount * 16 + 64);
    Put<uint32_t>(aOut, uint32_t(aCount));
    // Zero-filled room for the count and the offset table, filled in as values are appended. For
    // example, with aCount 2 the header takes 12 bytes, the first value starts at 12 and, if it is
    // an integer, the second starts at 21.
    aOut.resize((aCount + 1) * sizeof(uint32_t));
    for (size_t i = 0; i < aCount; ++i) {
        int c = aFirst + int(i);
        uint32_t at = uint32_t(aOut.size());
        std::memcpy(aOut.data() + (i + 1) * sizeof(uint32_t), &at, sizeof at);
        switch (aRow.Kind(c)) {
        case TColumnKind::Integer:
            aOut += pkInteger;
            Put<int64_t>(aOut, aRow.Int(c));
            break;
        case TColumnKind::Float:
            aOut += pkFloat;
            Put<double>(aOut, aRow.Float(c));
            break;
        case TColumnKind::Text:
        case TColumnKind::Blob: {
            std::string_view bytes = aRow.BlobView(c);
            aOut += pkText;
            Put<uint32_t>(aOut, uint32_t(bytes.size()));
            aOut.append(bytes);
            break;
        }
        case TColumnKind::Null: aOut += pkNull;
        }
    }
}

TZemisVariant PackedValue(std::string_view aPacked, size_t anIndex)
{
    // An empty buffer or an index past the stored count gives null.
    if (aPacked.empty() || anIndex >= Get<uint32_t>(aPacked, 0)) return TZemisVariant();
    size_t pos = Get<uint32_t>(aPacked, (anIndex + 1) * sizeof(uint32_t));
    char kind = aPacked[pos++];
    switch (kind) {
    case pkInteger: return TZemisVariant(Get<int64_t>(aPacked, pos));
    case pkFloat: return TZemisVariant(Get<double>(aPacked, pos));
    // The 4-byte length comes right after the kind byte, and the text follows the length.
    case pkText: return TZemisVariant(std::string(aPacked.substr(pos + sizeof(uint32_t), Get<uint32_t>(aPacked, pos))));
    default: return TZemisVariant();
    }
}

} // namespace Zemis
