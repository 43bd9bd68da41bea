#pragma once
// The GML element that carries a semantic field: the field name, except for two classifier names the
// exchange format spells differently. Export writes these element names; import reads them back.
#include <string>
#include <string_view>

namespace Plankat {

// "SUBURB AN_TR" -> "SUBURBAN_TR", "FZJDDSTP" -> "FZ_ODSTP"; any other name unchanged (exact match).
std::string GmlElementNameOfField(std::string_view aFieldName);

} // namespace Plankat
