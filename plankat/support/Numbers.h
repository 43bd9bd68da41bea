#pragma once
// Number text forms of the module: "." as the decimal separator when writing; readers accept "," too.
#include <cstdint>
#include <string>
#include <string_view>

namespace Plankat {

std::string IntToStr(int64_t aValue);
// Decimal integers (optional sign, surrounding blanks not allowed); also "$FF"/"0x" hexadecimal.
bool TryStrToInt(std::string_view aText, int64_t& aValue);
bool TryStrToInt(std::string_view aText, int& aValue);
// Throws EConvertError "'%s' is not a valid integer value".
int64_t StrToInt64(std::string_view aText);
int StrToInt(std::string_view aText);
// Decimal digits only, with an optional sign: for file formats whose numbers are decimal ("$1F" and
// "0x10" are refused). Same error as StrToInt.
bool TryDecimalStrToInt(std::string_view aText, int64_t& aValue);
bool TryDecimalStrToInt(std::string_view aText, int& aValue);
int DecimalStrToInt(std::string_view aText);
bool TryHexToInt(std::string_view aText, int64_t& aValue);

// Floating-point text with "." or "," as decimal separator, optional exponent; blanks around trimmed.
bool TryStrToFloat(std::string_view aText, double& aValue);
// Throws EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view aText);
// The general form with up to 15 significant digits and "." ("1.5", "0.1", "1E20").
std::string FloatToStr(double aValue);
// printf-style fixed form with "." whatever the locale (FormatFixed(x, 8) == "%.8f").
std::string FormatFixed(double aValue, int aDecimals);

} // namespace Plankat
