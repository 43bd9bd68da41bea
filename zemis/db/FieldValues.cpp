/*
 * Converts values to and from the stored form of table fields. ConvertForField checks and
 * normalises a value before it is written, parsing text when the field is not text. FromStored
 * turns a value read back into the field's kind. SqlColumnType gives the column types that match
 * that stored form: Booleans as integers 0 or 1, and dates as real day numbers with the time as a
 * fraction of a day. Every rejection goes through Bad, which names the value and the field.
 */
#include "zemis/db/FieldValues.h"

#include "plankat/support/CivilDate.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <cmath>
#include <cstdio>

namespace Zemis {

using Plankat::EZemisHostError;
using Plankat::TZemisDate;
using Plankat::TZemisVariant;

namespace {

// Never returns, which is why the switch cases below that end in Bad need no break.
[[noreturn]] void Bad(const TZemisVariant& v, const TFieldDef& f, const char* aWhat)
{
    throw EZemisHostError("Значение \"" + v.AsString() + "\" не является " + aWhat + " (поле \"" + f.Name + "\")");
}

bool TryParseDate(const std::string& aText, double& aValue)
{
    int a = 0, b = 0, c = 0, hh = 0, mm = 0, ss = 0;
    char s1 = 0, s2 = 0;
    int consumed = 0;
    std::string t = Plankat::Trim(aText);
    // All five items must be read, and %n is not counted. For "05.03.2024 10:30" this gives 5,
    // '.', 3, '.', 2024 with 10 characters consumed.
    if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &a, &s1, &b, &s2, &c, &consumed) < 5) return false;
    int y, m, d;
    // Dashes mean year first and dots mean day first; mixed separators are rejected.
    if (s1 == '-' && s2 == '-') { y = a; m = b; d = c; }
    else if (s1 == '.' && s2 == '.') { d = a; m = b; y = c; }
    else return false;
    std::string rest = t.substr(size_t(consumed));
    if (!rest.empty()) {
        // Lets "2024-03-05T10:30" parse like the same text with a space.
        if (rest[0] == 'T') rest[0] = ' ';
        int n = std::sscanf(rest.c_str(), " %d:%d:%d", &hh, &mm, &ss);
        // Hours and minutes must both be present; seconds default to 0.
        if (n < 2 || hh > 23 || mm > 59 || ss > 59 || hh < 0 || mm < 0 || ss < 0) return false;
    }
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > mdays[m - 1] || y < 1 || y > 9999) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The table allows 29 February; it is kept only in leap years, so 2000 passes and 1900 fails.
    if (m == 2 && d == 29 && !leap) return false;
    // A time of 10:30 adds 37800 / 86400 = 0.4375 of a day.
    aValue = double(Plankat::CivilDateToDays(y, m, d)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
    return true;
}

} // namespace

bool IsKnownFieldType(int aDataType)
{
    using namespace Plankat;
    return aDataType == zftString || aDataType == zftInteger || aDataType == zftFloat || aDataType == zftBoolean ||
           aDataType == zftDate;
}

const char* SqlColumnType(int aDataType)
{
    using namespace Plankat;
    switch (aDataType) {
    case zftInteger:
    case zftBoolean: return "INTEGER";
    case zftFloat:
    case zftDate: return "REAL";
    default: return "TEXT";
    }
}

TZemisVariant ConvertForField(const TZemisVariant& aValue, const TFieldDef& aField)
{
    using namespace Plankat;
    if (aValue.IsNull()) return aValue;
    bool isText = aValue.Kind() == TZemisVariant::vkString;
    std::string text = isText ? Trim(aValue.String()) : "";
    // Trimmed blank text becomes null for any non-text field; text fields keep it as given.
    if (isText && text.empty() && aField.DataType != zftString) return TZemisVariant();
    switch (aField.DataType) {
    case zftInteger: {
        int64_t v = 0;
        switch (aValue.Kind()) {
        case TZemisVariant::vkInteger: return aValue;
        case TZemisVariant::vkBoolean: return TZemisVariant(int64_t(aValue.Boolean()));
        case TZemisVariant::vkFloat:
            // Only whole values under 9e18, inside the int64 range, convert: 3.0 gives 3, and 3.5
            // is rejected.
            if (std::trunc(aValue.Float()) == aValue.Float() && std::fabs(aValue.Float()) < 9e18)
                return TZemisVariant(int64_t(aValue.Float()));
            Bad(aValue, aField, "целым числом");
        case TZemisVariant::vkString:
            if (TryStrToInt(text, v)) return TZemisVariant(v);
            Bad(aValue, aField, "целым числом");
        default: Bad(aValue, aField, "целым числом");
        }
    }
    case zftFloat: {
        double v = 0;
        switch (aValue.Kind()) {
        case TZemisVariant::vkFloat: return aValue;
        case TZemisVariant::vkInteger: return TZemisVariant(double(aValue.Integer()));
        case TZemisVariant::vkString:
            // Infinite and NaN results are rejected.
            if (TryStrToFloat(text, v) && std::isfinite(v)) return TZemisVariant(v);
            Bad(aValue, aField, "числом");
        default: Bad(aValue, aField, "числом");
        }
    }
    case zftBoolean: {
        switch (aValue.Kind()) {
        case TZemisVariant::vkBoolean: return aValue;
        case TZemisVariant::vkInteger: return TZemisVariant(aValue.Integer() != 0);
        case TZemisVariant::vkString: {
            std::string l = AnsiLowerCase(text);
            if (l == "true" || l == "1" || l == "да") return TZemisVariant(true);
            if (l == "false" || l == "0" || l == "нет") return TZemisVariant(false);
            Bad(aValue, aField, "логическим значением");
        }
        default: Bad(aValue, aField, "логическим значением");
        }
    }
    case zftDate: {
        double v = 0;
        switch (aValue.Kind()) {
        case TZemisVariant::vkDate: return aValue;
        // A float is taken to be a day number already.
        case TZemisVariant::vkFloat: return TZemisVariant(TZemisDate{aValue.Float()});
        case TZemisVariant::vkString:
            if (TryParseDate(text, v)) return TZemisVariant(TZemisDate{v});
            Bad(aValue, aField, "датой");
        default: Bad(aValue, aField, "датой");
        }
    }
    default: {
        std::string s = aValue.AsString();
        // The limit counts UTF-8 characters, not bytes: with DataSize 3, three two-byte letters
        // pass. A size of 0 or less sets no limit.
        if (aField.DataSize > 0 && Utf8Length(s) > size_t(aField.DataSize))
            throw EZemisHostError("Значение длиннее " + std::to_string(aField.DataSize) + " символов (поле \"" +
                                  aField.Name + "\")");
        if (!IsValidUtf8(s)) throw EZemisHostError("Значение поля \"" + aField.Name + "\" не является текстом UTF-8");
        return TZemisVariant(s);
    }
    }
}

// Only Boolean, date and float fields are retyped. A date read as an integer is taken as a whole
// day number, and any other kind is returned unchanged.
TZemisVariant FromStored(TZemisVariant aStored, const TFieldDef& aField)
{
    using namespace Plankat;
    if (aStored.IsNull()) return aStored;
    switch (aField.DataType) {
    case zftBoolean:
        if (aStored.Kind() == TZemisVariant::vkInteger) return TZemisVariant(aStored.Integer() != 0);
        break;
    case zftDate:
        if (aStored.Kind() == TZemisVariant::vkFloat) return TZemisVariant(TZemisDate{aStored.Float()});
        if (aStored.Kind() == TZemisVariant::vkInteger) return TZemisVariant(TZemisDate{double(aStored.Integer())});
        break;
    case zftFloat:
        if (aStored.Kind() == TZemisVariant::vkInteger) return TZemisVariant(double(aStored.Integer()));
        break;
    default: break;
    }
    return aStored;
}

} // namespace Zemis
