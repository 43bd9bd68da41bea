/*
 * Converts between UTF-8 and code pages through ICU. It also packs text into length-prefixed
 * buffers stored as windows-1251.
 */
#include "plankat/support/Codepage.h"

#include "plankat/support/Exceptions.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstring>

namespace Plankat {

std::string ToUtf8(std::string_view aBytes, const char* aCodepage)
{
    UErrorCode err = U_ZERO_ERROR;
    icu::UnicodeString u(aBytes.data(), int32_t(aBytes.size()), aCodepage);
    // ICU marks the string bogus, for instance when it cannot open the code page.
    if (u.isBogus())
        throw EConvertError(std::string("Unknown code page ") + aCodepage);
    (void)err;
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string FromUtf8(std::string_view aText, const char* aCodepage)
{
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(aText.data(), int32_t(aText.size())));
    UErrorCode err = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(aCodepage, &err);
    if (U_FAILURE(err) || !conv)
        throw EConvertError(std::string("Unknown code page ") + aCodepage);
    err = U_ZERO_ERROR;
    // Characters the code page cannot hold are written as "?" instead of failing.
    ucnv_setSubstChars(conv, "?", 1, &err);
    err = U_ZERO_ERROR;
    // This first call, with no buffer, only measures the output length. err is reset because this
    // call reports a buffer overflow.
    int32_t need = ucnv_fromUChars(conv, nullptr, 0, u.getBuffer(), u.length(), &err);
    std::string out(size_t(need), '\0');
    err = U_ZERO_ERROR;
    ucnv_fromUChars(conv, out.data(), need, u.getBuffer(), u.length(), &err);
    ucnv_close(conv);
    // The output has exactly need bytes and no terminator, so ICU's not-terminated warning is no
    // error.
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        throw EConvertError(std::string("Text does not convert to ") + aCodepage);
    return out;
}

std::string Utf8ToCp1251(std::string_view aText) { return FromUtf8(aText, "windows-1251"); }
std::string Cp1251ToUtf8(std::string_view aBytes) { return ToUtf8(aBytes, "windows-1251"); }
std::string Cp866ToUtf8(std::string_view aBytes) { return ToUtf8(aBytes, "ibm-866"); }

void WriteShortString(unsigned char* aDest, size_t aCapacity, std::string_view aUtf8)
{
    std::memset(aDest, 0, aCapacity);
    std::string bytes = Utf8ToCp1251(aUtf8);
    // The length byte counts toward aCapacity, and it can hold at most 255. With capacity 21, a
    // 30-character text keeps its first 20 bytes.
    size_t n = std::min(bytes.size(), std::min<size_t>(aCapacity - 1, 255));
    aDest[0] = (unsigned char)n;
    std::memcpy(aDest + 1, bytes.data(), n);
}

std::string ReadShortString(const unsigned char* aSrc, size_t aCapacity)
{
    // The stored length is capped by the buffer, so a length byte of 200 in a 21-byte buffer reads
    // only 20 bytes.
    size_t n = std::min<size_t>(aSrc[0], aCapacity - 1);
    return Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(aSrc + 1), n));
}

} // namespace Plankat
