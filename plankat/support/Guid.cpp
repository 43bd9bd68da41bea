/*
 * Compares, prints, parses and generates TGUID values. Equality and ordering compare the raw 16
 * bytes, so the order of D1, D2 and D3 follows their in-memory bytes and thus the host's byte
 * order, not the text form. Parsing first checks the length, braces and dashes, then reads each
 * hexadecimal field at fixed offsets.
 */
#include "plankat/support/Guid.h"

#include "plankat/support/Exceptions.h"

#include <uuid/uuid.h>

#include <cstdio>
#include <cstring>

namespace Plankat {

bool TGUID::IsNull() const { return *this == TGUID{}; }

bool operator==(const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, sizeof(TGUID)) == 0; }
bool operator<(const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, sizeof(TGUID)) < 0; }

std::string GUIDToString(const TGUID& g)
{
    char buf[40];
    // Fixed-width upper-case fields give exactly 38 characters plus the terminator, which fits
    // buf.
    snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3, g.D4[0], g.D4[1],
             g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadHex(std::string_view s, size_t pos, size_t len, uint64_t& out)
{
    out = 0;
    for (size_t i = 0; i < len; ++i) {
        int v = HexValue(s[pos + i]);
        if (v < 0)
            return false;
        out = (out << 4) | uint64_t(v);
    }
    return true;
}
} // namespace

bool TryStringToGUID(std::string_view s, TGUID& g)
{
    // The length is checked first, so every fixed index below is in range; 9, 14, 19 and 24 are
    // the dash positions.
    if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-')
        return false;
    uint64_t v;
    TGUID r;
    if (!ReadHex(s, 1, 8, v)) return false;
    r.D1 = uint32_t(v);
    if (!ReadHex(s, 10, 4, v)) return false;
    r.D2 = uint16_t(v);
    if (!ReadHex(s, 15, 4, v)) return false;
    r.D3 = uint16_t(v);
    // D4 is read in byte pairs, skipping the dash at 24: "-ABCD-" gives D4[0] = 0xAB and D4[1] =
    // 0xCD.
    const size_t pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(s, pos[i], 2, v)) return false;
        r.D4[i] = uint8_t(v);
    }
    // g is assigned only after every field has parsed, so a failed parse leaves it unchanged.
    g = r;
    return true;
}

TGUID StringToGUID(std::string_view aText)
{
    TGUID g;
    if (!TryStringToGUID(aText, g))
        throw EConvertError("'" + std::string(aText) + "' is not a valid GUID value");
    return g;
}

TGUID NewGUID()
{
    uuid_t u;
    uuid_generate_random(u);
    TGUID g;
    // The generated bytes are read big-endian into D1, D2 and D3, so GUIDToString prints them in
    // the order they were generated.
    g.D1 = (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
    g.D2 = uint16_t((u[4] << 8) | u[5]);
    g.D3 = uint16_t((u[6] << 8) | u[7]);
    std::memcpy(g.D4, u + 8, 8);
    return g;
}

std::string NewGUIDString() { return GUIDToString(NewGUID()); }

} // namespace Plankat
