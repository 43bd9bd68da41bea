#pragma once
// Conversions between UTF-8 and the single-byte code pages the module meets: Windows-1251 in the
// host's add-on records, CP866 in ZIP entry names written by Russian archivers.
#include <string>
#include <string_view>

namespace Plankat {

// Characters that have no place in the code page become '?'.
std::string Utf8ToCp1251(std::string_view aText);
std::string Cp1251ToUtf8(std::string_view aBytes);
std::string Cp866ToUtf8(std::string_view aBytes);
// Any code page ICU knows by name ("windows-1251", "ibm-866", "UTF-16LE", "koi8-r", ...).
// Throws EConvertError for an unknown code page name.
std::string ToUtf8(std::string_view aBytes, const char* aCodepage);
std::string FromUtf8(std::string_view aText, const char* aCodepage);

// Length-prefixed single-byte strings (a length byte, then up to aCapacity-1 characters) as used in
// fixed-size records. WriteShortString cuts the text to the capacity and zero-fills the rest.
void WriteShortString(unsigned char* aDest, size_t aCapacity, std::string_view aUtf8);
std::string ReadShortString(const unsigned char* aSrc, size_t aCapacity);

} // namespace Plankat
