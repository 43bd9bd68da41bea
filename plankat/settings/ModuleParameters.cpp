/*
 * Keeps the module's two view scales and the styles switch in memory, and sets them either to
 * their defaults or from the dialog's texts. Nothing here reads or writes a store.
 */
#include "plankat/settings/ModuleParameters.h"

#include "plankat/support/Numbers.h"

namespace Plankat {

void TModuleParameters::Reset()
{
    FStylesViewScale = 0;
    FSymbolStylesViewScale = 0;
    FEnableStyles = true;
}

void TModuleParameters::ApplyTexts(const std::string& aStylesViewScale, const std::string& aSymbolStylesViewScale,
                                   bool anEnableStyles)
{
    FStylesViewScale = DecimalStrToInt(aStylesViewScale);
    FSymbolStylesViewScale = DecimalStrToInt(aSymbolStylesViewScale);
    FEnableStyles = anEnableStyles;
}

} // namespace Plankat
