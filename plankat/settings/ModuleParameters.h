#pragma once
// The module's parameters: held in memory for as long as the module is loaded, never stored.
#include "plankat/frame/AddonComponent.h"

#include <cstdint>
#include <string>

namespace Plankat {

class TModuleParameters : public TAddonComponent {
public:
    TModuleParameters() { Reset(); }

    int32_t FStylesViewScale;       // scale denominator for styles; 0: no rescaling factor
    int32_t FSymbolStylesViewScale; // the same for symbol styles
    bool FEnableStyles;             // whether objects are drawn by status

    // 0, 0 and true.
    void Reset();

    // What the parameters dialog applies: the two scales as decimal integer text, then the switch.
    // Text that is no integer raises EConvertError "'%s' is not a valid integer value"; the fields
    // read before it keep their new values, the others their old ones.
    void ApplyTexts(const std::string& aStylesViewScale, const std::string& aSymbolStylesViewScale, bool anEnableStyles);
};

} // namespace Plankat
