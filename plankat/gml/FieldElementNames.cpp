/*
 * Maps a field name to its GML element name, renaming two exact names and passing others
 * unchanged.
 */
#include "plankat/gml/FieldElementNames.h"

namespace Plankat {

std::string GmlElementNameOfField(std::string_view aFieldName)
{
    if (aFieldName == "SUBURB AN_TR")
        return "SUBURBAN_TR";
    if (aFieldName == "FZJDDSTP")
        return "FZ_ODSTP";
    return std::string(aFieldName);
}

} // namespace Plankat
