/*
 * Parses and formats integers, floating-point numbers and angles. Every integer reader goes
 * through ParseInt, which takes the sign itself and hands the rest to from_chars, or to
 * TryHexToInt for "$" and "0x" bodies. The int overloads narrow its 64-bit result, and
 * OrNotAnInteger turns any Try failure into EConvertError. Floating-point text goes through
 * from_chars and to_chars, which ignore the process locale; only the edit-text functions apply
 * UserDecimalSeparator. The angle functions build degree-minute-second text on these and read it
 * back.
 */
#include "plankat/support/Numbers.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <clocale>
#include <limits>
#include <numbers>
#include <vector>

namespace Plankat {

std::string IntToStr(int64_t aValue) { return std::to_string(aValue); }

bool TryHexToInt(std::string_view s, int64_t& aValue)
{
    // More than 16 hexadecimal digits cannot fit 64 bits; up to 16 are read unsigned and
    // reinterpreted, so "FFFFFFFFFFFFFFFF" gives -1.
    if (s.empty() || s.size() > 16)
        return false;
    uint64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    aValue = int64_t(v);
    return true;
}

namespace {

// Optional sign, then either a hexadecimal body ("$FF", "0xFF") when aHex allows it or decimal digits.
bool ParseInt(std::string_view s, bool aHex, int64_t& aValue)
{
    if (s.empty())
        return false;
    bool neg = false;
    std::string_view body = s;
    if (body[0] == '-' || body[0] == '+') {
        neg = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body.empty())
        return false;
    // "0x" needs at least one digit after it; "0x" alone falls through to the decimal path, where
    // from_chars stops at 'x' and the text is refused.
    if (aHex && (body[0] == '$' || (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')))) {
        int64_t v;
        if (!TryHexToInt(body.substr(body[0] == '$' ? 1 : 2), v))
            return false;
        aValue = neg ? -v : v;
        return true;
    }
    uint64_t v = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != body.data() + body.size())
        return false;
    // The negative limit is one beyond the positive: "-9223372036854775808" passes with v = 2^63,
    // and 0 - v wraps in unsigned arithmetic to exactly that bit pattern.
    if (neg) {
        if (v > uint64_t(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        aValue = int64_t(0 - v);
    } else {
        if (v > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        aValue = int64_t(v);
    }
    return true;
}

// ParseInt into an int: false also when the value does not fit.
bool ParseIntNarrow(std::string_view s, bool aHex, int& aValue)
{
    int64_t wide = 0;
    // For example, "3000000000" parses as int64_t but is refused here as above INT_MAX.
    if (!ParseInt(s, aHex, wide) || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    aValue = int(wide);
    return true;
}

EConvertError NotAnInteger(std::string_view s)
{
    return EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

} // namespace

bool TryStrToInt(std::string_view s, int64_t& aValue) { return ParseInt(s, true, aValue); }

bool TryDecimalStrToInt(std::string_view s, int64_t& aValue) { return ParseInt(s, false, aValue); }

bool TryDecimalStrToInt(std::string_view s, int& aValue) { return ParseIntNarrow(s, false, aValue); }

// The value of a Try parser, or its EConvertError.
template <class T> T OrNotAnInteger(std::string_view s, bool (*aTry)(std::string_view, T&))
{
    T v;
    if (!aTry(s, v))
        throw NotAnInteger(s);
    return v;
}

bool TryStrToInt(std::string_view s, int& aValue) { return ParseIntNarrow(s, true, aValue); }

int DecimalStrToInt(std::string_view s) { return OrNotAnInteger<int>(s, TryDecimalStrToInt); }

int64_t DecimalStrToInt64(std::string_view s) { return OrNotAnInteger<int64_t>(s, TryDecimalStrToInt); }

int64_t StrToInt64(std::string_view s) { return OrNotAnInteger<int64_t>(s, TryStrToInt); }

int StrToInt(std::string_view s) { return OrNotAnInteger<int>(s, TryStrToInt); }

bool TryStrToFloat(std::string_view aText, double& aValue)
{
    std::string_view s = TrimmedView(aText);
    if (s.empty())
        return false;
    std::string withPoint; // only a text with a comma is copied
    // from_chars accepts only "." as the separator, so every comma is replaced: "1,5" becomes
    // "1.5", while "1,2,3" becomes "1.2.3" and fails.
    if (s.find(',') != std::string_view::npos) {
        withPoint.assign(s);
        for (char& c : withPoint)
            if (c == ',')
                c = '.';
        s = withPoint;
    }
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // from_chars refuses a leading '+', so it is skipped here; it reads a '-' itself.
    if (*b == '+')
        ++b;
    if (b == e)
        return false;
    double v;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    // Texts such as "inf" or "nan", which from_chars accepts, are refused by isfinite; an
    // out-of-range exponent fails through r.ec.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v))
        return false;
    aValue = v;
    return true;
}

double StrToFloat(std::string_view aText)
{
    double v;
    if (!TryStrToFloat(aText, v))
        throw EConvertError("'" + std::string(aText) + "' is not a valid floating point value");
    return v;
}

namespace {

void AppendChars(std::string& aText, double aValue, std::chars_format aFormat, int aPrecision)
{
    char buf[400];
    // The precision is clamped to 0..300 so that even a negative or huge request fits the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, aValue, aFormat, std::clamp(aPrecision, 0, 300));
    if (r.ec != std::errc()) // fixed form of a huge value with many decimals
        r = std::to_chars(buf, buf + sizeof buf, aValue, std::chars_format::scientific, 17);
    aText.append(buf, r.ptr);
}

std::string ToChars(double aValue, std::chars_format aFormat, int aPrecision)
{
    std::string s;
    AppendChars(s, aValue, aFormat, aPrecision);
    return s;
}

} // namespace

std::string FormatFixed(double aValue, int aDecimals) { return ToChars(aValue, std::chars_format::fixed, aDecimals); }

void AppendFixed(std::string& aText, double aValue, int aDecimals)
{
    AppendChars(aText, aValue, std::chars_format::fixed, aDecimals);
}

std::string FormatGeneral(double aValue, int aPrecision) { return ToChars(aValue, std::chars_format::general, aPrecision); }

std::string FormatScientific(double aValue, int aPrecision)
{
    std::string s = ToChars(aValue, std::chars_format::scientific, aPrecision);
    // This upper-cases the exponent mark, and any "inf" or "nan" letters, to match "%E".
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

char UserDecimalSeparator()
{
    const std::lconv* conv = std::localeconv();
    // Falls back to "." when the locale gives no separator.
    return conv && conv->decimal_point && conv->decimal_point[0] ? conv->decimal_point[0] : '.';
}

std::string FloatToStr(double aValue, int aSignificantDigits)
{
    std::string s = FormatGeneral(aValue, aSignificantDigits);
    // "%g" writes "1e+20"; the runtime library's general form writes "1E20".
    size_t e = s.find('e');
    // For example, "1e+20" becomes "1E20", and "1.5e-07" becomes "1.5E-7"; one zero is kept, so
    // "e+00" becomes "E0".
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-'))
            exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0')
            exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    return s;
}

std::string NumberToEditText(double aValue, int aPrecision)
{
    std::string text = FormatGeneral(aValue, aPrecision);
    const char separator = UserDecimalSeparator();
    if (separator != '.')
        text = ReplaceAll(text, ".", std::string(1, separator));
    return text;
}

bool TryEditTextToNumber(const std::string& aText, double& aValue)
{
    return TryStrToFloat(Trim(aText), aValue) && std::isfinite(aValue);
}

double RadiansToDegrees(double aRadians) { return aRadians * 180.0 / std::numbers::pi; }
double DegreesToRadians(double aDegrees) { return aDegrees * std::numbers::pi / 180.0; }

namespace {

bool IsDMSMark(const std::string& aText, size_t anAt, size_t& aLength)
{
    // °, ′ and ″ are several bytes in UTF-8, so each mark is matched by its own byte length.
    for (const char* mark : {"°", "'", "\"", "′", "″", " ", ":"}) {
        const size_t length = std::char_traits<char>::length(mark);
        if (aText.compare(anAt, length, mark) == 0) {
            aLength = length;
            return true;
        }
    }
    return false;
}

} // namespace

std::string AngleToDMSEditText(double anAngle, int aDecimals)
{
    const bool negative = anAngle < 0;
    const double scale = std::pow(10.0, aDecimals);
    // Whole units of the last shown seconds place, so rounding carries into minutes and degrees.
    const double units = std::round(std::fabs(RadiansToDegrees(anAngle)) * 3600.0 * scale);
    const double unitsPerMinute = 60.0 * scale;
    // For 12.5042° with one decimal: units = round(450151.2) = 450151, degrees = floor(450151 /
    // 36000) = 12, rest = 18151, minutes = floor(18151 / 600) = 30, seconds = 151 / 10 = 15.1.
    const double degrees = std::floor(units / (60.0 * unitsPerMinute));
    const double rest = units - degrees * 60.0 * unitsPerMinute;
    const double minutes = std::floor(rest / unitsPerMinute);
    const double seconds = (rest - minutes * unitsPerMinute) / scale;

    std::string secondsText = FormatFixed(seconds, aDecimals);
    // Trailing zeros are trimmed only when there is a point, so "10" with no decimals keeps its
    // zero.
    if (secondsText.find('.') != std::string::npos) {
        while (secondsText.back() == '0')
            secondsText.pop_back();
        if (secondsText.back() == '.')
            secondsText.pop_back();
    }
    // This pads the seconds to two digits before the point: "5" becomes "05", and "5.5" becomes
    // "05.5".
    if (secondsText.size() == 1 || secondsText.find('.') == 1)
        secondsText.insert(0, "0");
    const char separator = UserDecimalSeparator();
    if (separator != '.')
        secondsText = ReplaceAll(secondsText, ".", std::string(1, separator));
    // The sign is shown only when the rounded value is non-zero, so a tiny negative angle prints
    // without "-".
    return Format("%s%s°%2.2d'%s\"", {negative && units > 0 ? "-" : "", IntToStr(int64_t(degrees)), int(minutes), secondsText});
}

bool TryDMSEditTextToAngle(const std::string& aText, double& anAngle)
{
    std::string text = Trim(aText);
    bool negative = false;
    // The sign is taken only here, in front; a sign inside a part is refused below.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        // Marks split the text into parts; several marks in a row act as one separator, because
        // empty parts are not kept.
        if (IsDMSMark(text, i, length)) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            i += length;
        } else {
            part += text[i++];
        }
    }
    if (!part.empty())
        parts.push_back(part);
    if (parts.empty() || parts.size() > 3)
        return false;
    double values[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i) {
        // Only digits and one decimal separator: no signs or exponents inside the parts.
        if (parts[i].find_first_not_of("0123456789.,") != std::string::npos || !TryEditTextToNumber(parts[i], values[i]))
            return false;
    }
    // Degrees are not bounded; only minutes and seconds must be below 60, so "10 59 59.9" is
    // accepted and "10 60" is refused.
    if (values[1] >= 60 || values[2] >= 60)
        return false;
    // A single part is degrees, possibly fractional: "12,5" gives 12.5°.
    const double degrees = values[0] + values[1] / 60.0 + values[2] / 3600.0;
    anAngle = DegreesToRadians(negative ? -degrees : degrees);
    return true;
}

} // namespace Plankat
