#pragma once
// Conversion of values to the data type of a table field, and back from stored values.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/ZemisDatabase.h"

namespace Zemis {

// The value converted to the field's type; text is parsed (numbers accept "," or "."; dates
// "dd.mm.yyyy[ hh:nn[:ss]]" or "yyyy-mm-dd[ hh:nn[:ss]]"). Empty text gives null for non-text
// fields. Throws EZemisHostError naming the field for a value that does not convert or is too long.
Plankat::TZemisVariant ConvertForField(const Plankat::TZemisVariant& aValue, const TFieldDef& aField);
// A value read from the database, typed by its field (Booleans and dates are stored as numbers).
Plankat::TZemisVariant FromStored(Plankat::TZemisVariant aStored, const TFieldDef& aField);
// The SQL column type of a field type.
const char* SqlColumnType(int aDataType);
// Known host field types.
bool IsKnownFieldType(int aDataType);

} // namespace Zemis
