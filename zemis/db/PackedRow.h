#pragma once
// The values of one stored row packed into a single buffer, so that reading rows in blocks costs
// one allocation per row instead of one per text value: the value count and a table of offsets,
// then per value a kind byte and eight bytes for a number or a length and the bytes for text.
#include "plankat/host/ZemisAPI.h"

#include <string>
#include <string_view>

namespace Zemis {

class TDbStatement;

// Packs aCount columns of the statement's current row from aFirst on, as stored, into aOut.
void PackColumns(const TDbStatement& aRow, int aFirst, size_t aCount, std::string& aOut);
// Value anIndex as it was stored (null, integer, float or text); null past the end.
Plankat::TZemisVariant PackedValue(std::string_view aPacked, size_t anIndex);

} // namespace Zemis
