#pragma once
// GUIDs in the Windows memory layout and their 38-character registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal).
#include <cstdint>
#include <string>
#include <string_view>

namespace Plankat {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    bool IsNull() const;
    friend bool operator==(const TGUID& a, const TGUID& b);
    friend bool operator<(const TGUID& a, const TGUID& b);
};
static_assert(sizeof(TGUID) == 16);

std::string GUIDToString(const TGUID& aGuid);
// Accepts the braced 38-character form, letters of either case; false for anything else.
bool TryStringToGUID(std::string_view aText, TGUID& aGuid);
// Throws EConvertError "'%s' is not a valid GUID value".
TGUID StringToGUID(std::string_view aText);
// A new random GUID.
TGUID NewGUID();
std::string NewGUIDString();

} // namespace Plankat
