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
int64_t DecimalStrToInt64(std::string_view aText);
bool TryHexToInt(std::string_view aText, int64_t& aValue);

// Floating-point text with "." or "," as decimal separator, optional exponent; blanks around trimmed.
bool TryStrToFloat(std::string_view aText, double& aValue);
// Throws EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view aText);
// The general form with up to aSignificantDigits significant digits and "." ("1.5", "0.1", "1E20").
std::string FloatToStr(double aValue, int aSignificantDigits = 15);
// The printf forms in the "C" locale, whatever the process's locale is:
// FormatFixed(x, 8) == "%.8f", FormatGeneral(x, 15) == "%.15g", FormatScientific(x, 15) == "%.15E".
std::string FormatFixed(double aValue, int aDecimals);
std::string FormatGeneral(double aValue, int aPrecision);
std::string FormatScientific(double aValue, int aPrecision);
// Appends FormatFixed(aValue, aDecimals) to aText without a temporary string. With 8 decimals this is
// the coordinate form of exchange files ("%9.8f": the width never pads, the shortest text has ten
// characters): exactly what snprintf gives in the "C" locale, at a fraction of its cost.
void AppendFixed(std::string& aText, double aValue, int aDecimals);

// The decimal separator of the user's locale (the process's LC_NUMERIC), for texts that follow the
// user's conventions rather than a file format's.
char UserDecimalSeparator();

// The editors' texts, which follow the user's conventions. A number: up to aPrecision significant
// digits with the user's decimal separator; read back with "." or "," (blanks around trimmed), false
// for text that is not a finite number.
std::string NumberToEditText(double aValue, int aPrecision);
bool TryEditTextToNumber(const std::string& aText, double& aValue);
// An angle in radians as degrees-minutes-seconds with seconds to aDecimals places, the user's
// decimal separator and trailing zeros of the seconds dropped: 30°00'00", -12°30'15.5".
std::string AngleToDMSEditText(double anAngle, int aDecimals);
// Reads "D°M'S\"" (minutes and seconds optional, blanks or the marks ° ' " ′ ″ : between the parts,
// "." or "," in each part, an optional sign in front); minutes and seconds must be below 60.
bool TryDMSEditTextToAngle(const std::string& aText, double& anAngle);
// Angles between the units the editors show and the radians the model keeps.
double RadiansToDegrees(double aRadians);
double DegreesToRadians(double aDegrees);

} // namespace Plankat
