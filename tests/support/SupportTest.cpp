/*
 * Tests the support helpers against fixed expected texts. It covers Latin-only and Unicode case
 * handling, trimming and UTF-8 checks, and Format directives. It also covers CP1251 and CP866
 * conversion, length-prefixed short strings, GUID text, integer and float parsing, and number
 * formatting that ignores the process locale. The editor texts for numbers and
 * degree-minute-second angles are checked both ways, as are day numbers and calendar dates. Only
 * the Turkish-locale block changes process state, and it puts that state back.
 */
#include "plankat/support/CivilDate.h"
#include "plankat/support/Codepage.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Guid.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

using namespace Plankat;

TEST(Text, LatinOnlyCaseInsensitivity)
{
    // Only A–Z fold, so Cyrillic letters compare exactly. A shorter prefix sorts first, which is
    // why "ABC" is less than "abcd".
    EXPECT_TRUE(SameTextLatin("MetaAdmBorder", "METAADMBORDER"));
    EXPECT_FALSE(SameTextLatin("Болото", "БОЛОТО")); // Cyrillic compares exactly
    EXPECT_TRUE(SameTextLatin("Болото abc", "Болото ABC"));
    EXPECT_LT(CompareTextLatin("abc", "ABD"), 0);
    EXPECT_GT(CompareTextLatin("abcd", "ABC"), 0);
    EXPECT_EQ(UpperCaseLatin("{abc-def}ы"), "{ABC-DEF}ы");
}

TEST(Text, UnicodeCasingAndTrim)
{
    // Unlike the Latin helpers, this folds Cyrillic, ё included.
    EXPECT_EQ(AnsiUpperCase("Болото ёж abc"), "БОЛОТО ЁЖ ABC");
    EXPECT_EQ(AnsiUpperCase("code-7i"), "CODE-7I");
    EXPECT_EQ(AnsiLowerCase("CODE-7I"), "code-7i");
    {
        // Plain ASCII text still follows a locale with a dotted and a dotless i.
        icu::Locale saved = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        // The default ICU locale is process-wide, so it is restored afterwards for the rest of the
        // suite. EXPECT does not leave the block, so the restore runs even when a check fails.
        icu::Locale::setDefault(icu::Locale("tr"), status);
        EXPECT_EQ(AnsiUpperCase("i"), "İ");
        EXPECT_EQ(AnsiLowerCase("I"), "ı");
        icu::Locale::setDefault(saved, status);
    }
    EXPECT_TRUE(AnsiSameText("Болото", "БОЛОТО"));
    EXPECT_EQ(Trim("\t  x y \r\n"), "x y");
    EXPECT_EQ(TrimmedView(" \t\n "), "");
    // Control characters such as \x01 are trimmed as well as spaces.
    EXPECT_EQ(TrimmedView("\x01x y\x20"), "x y");
    // Counts code points, not bytes: seven letters in fourteen bytes.
    EXPECT_EQ(Utf8Length("Планкат"), 7u);
    EXPECT_EQ(Utf8Left("Планкат", 4), "План");
    EXPECT_TRUE(IsValidUtf8("Планкат"));
    // Two bytes that are not a valid UTF-8 sequence.
    EXPECT_FALSE(IsValidUtf8("\xCF\xEB"));
}

TEST(Text, FormatDirectives)
{
    EXPECT_EQ(Format("Ошибочный идентификатор объекта \"%s\"", {"X"}), "Ошибочный идентификатор объекта \"X\"");
    // "%.3d" pads 7 to "007". "%x" gives lower-case hex digits and "%X" upper-case.
    EXPECT_EQ(Format("%d-%.3d-%x-%X", {5, 7, 255, 255}), "5-007-ff-FF");
    EXPECT_EQ(Format("%9.8f|%.2f", {1.5, 2.0}), "1.50000000|2.00");
    // "%1:s" takes argument 1 and "%0:s" argument 0. A plain "%s" then continues after the last
    // index used, giving "b" again.
    EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b", "c"}), "b a b");
    EXPECT_EQ(Format("%-4s|%4s|%%", {"ab", "cd"}), "ab  |  cd|%");
    // A type that does not fit the directive, or too few arguments, throws EConvertError.
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
}

TEST(Codepage, Cp1251RoundTripKeepsCyrillic)
{
    const std::string text = "Планкат: Классификатор Ёё №";
    std::string bytes = Utf8ToCp1251(text);
    // CP1251 uses one byte per character here, so the byte count equals the code-point count.
    // Characters it lacks become "?".
    EXPECT_EQ(bytes.size(), Utf8Length(text));
    EXPECT_EQ((unsigned char)bytes[0], 0xCF); // П
    EXPECT_EQ(Cp1251ToUtf8(bytes), text);
    EXPECT_EQ(Utf8ToCp1251("日本"), "??");
    EXPECT_EQ(Cp866ToUtf8("\x8F\xAB\xA0\xAD"), "План");
}

TEST(Codepage, ShortStringsAreCutToCapacity)
{
    // The first byte holds the length, so a 32-byte buffer keeps at most 31 bytes: 40 "x" are cut
    // to 31. "Планкат" stores length 7, one byte per letter, and reads back as the same UTF-8
    // text.
    unsigned char buf[32];
    WriteShortString(buf, sizeof buf, "Планкат");
    EXPECT_EQ(buf[0], 7);
    EXPECT_EQ(ReadShortString(buf, sizeof buf), "Планкат");
    WriteShortString(buf, sizeof buf, std::string(40, 'x'));
    EXPECT_EQ(buf[0], 31);
    EXPECT_EQ(ReadShortString(buf, sizeof buf), std::string(31, 'x'));
}

TEST(Guid, ParseAndFormat)
{
    TGUID g;
    ASSERT_TRUE(TryStringToGUID("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", g));
    // D1 is the first group as one number. D4[0] is the first byte of the fourth group, 0x82.
    // Formatting gives upper-case digits.
    EXPECT_EQ(g.D1, 0x0a1b2c3du);
    EXPECT_EQ(g.D4[0], 0x82);
    EXPECT_EQ(GUIDToString(g), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    // Refused: an empty string, a digit short, no braces, a non-hex digit and a wrong separator.
    for (const char* bad : {"", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
                            "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FZ}", "{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}"})
        EXPECT_FALSE(TryStringToGUID(bad, g)) << bad;
    EXPECT_THROW(StringToGUID("nope"), EConvertError);
    TGUID a = NewGUID(), b = NewGUID();
    EXPECT_FALSE(a == b);
    EXPECT_EQ(StringToGUID(GUIDToString(a)), a);
}

TEST(Numbers, IntegerAndFloatForms)
{
    EXPECT_EQ(StrToInt("-42"), -42);
    // StrToInt also accepts "$" and "0x" hex. Both Try forms refuse spaces, fractions, letters and
    // values beyond int range.
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    int v;
    for (const char* bad : {"", " 1", "1 ", "1.0", "abc", "99999999999"}) {
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
        EXPECT_FALSE(TryDecimalStrToInt(bad, v)) << bad;
    }
    // Decimal only: the hexadecimal forms are refused there.
    for (const char* hex : {"$1F", "0x10", "-$1", "+0X1"})
        EXPECT_FALSE(TryDecimalStrToInt(hex, v)) << hex;
    // The lowest 32-bit value is accepted, as are a leading "+" and leading zeros.
    EXPECT_EQ(DecimalStrToInt("-2147483648"), -2147483648LL);
    EXPECT_EQ(DecimalStrToInt("+010"), 10);
    EXPECT_THROW(DecimalStrToInt("$1F"), EConvertError);
    try {
        StrToInt("x1");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
    // StrToFloat accepts "," or "." and surrounding spaces.
    EXPECT_DOUBLE_EQ(StrToFloat("1,25"), 1.25);
    EXPECT_DOUBLE_EQ(StrToFloat(" -3.5e2 "), -350);
    double d;
    EXPECT_FALSE(TryStrToFloat("1.2.3", d));
    EXPECT_FALSE(TryStrToFloat("nan", d));
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FormatFixed(2.5, 8), "2.50000000");
}

// Text forms of files and messages are the same whatever the process's locale; this suite also runs
// under ru_RU.UTF-8, where the C library's own "%f" and strtod use a decimal comma.
TEST(Numbers, FormsIgnoreTheLocale)
{
    // When PLANKAT_TEST_LOCALE is set, the snprintf check first proves the comma locale is active.
    // UserDecimalSeparator follows the locale, but every Format, FormatGeneral and FloatToStr text
    // below keeps ".".
    if (const char* locale = std::getenv("PLANKAT_TEST_LOCALE")) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        ASSERT_STREQ(buf, "1,5") << "locale " << locale << " is not in effect (scripts/setup-deps generates it)";
        EXPECT_EQ(UserDecimalSeparator(), ',');
    } else {
        EXPECT_EQ(UserDecimalSeparator(), '.');
    }
    struct {
        std::string Text, Expected;
    } cases[] = {
        {Format("%9.8f", {1.5}), "1.50000000"},
        {Format("%9.8f", {-1234567.125}), "-1234567.12500000"},
        {Format("%g %g", {0.25, -1e-7}), "0.25 -1e-07"},
        {Format("%.3e", {12345.678}), "1.235E+04"},
        {Format("%n", {1234567.5}), "1 234 567.50"},
        {Format("%.5d", {int64_t(-42)}), "-00042"},
        {Format("%.3d", {std::numeric_limits<int64_t>::min()}), "-9223372036854775808"},
        {FormatGeneral(0.1 + 0.2, 15), "0.3"},
        {FormatGeneral(123456789.123, 15), "123456789.123"},
        {FormatGeneral(1e20, 15), "1e+20"},
        {FloatToStr(-2.75), "-2.75"},
        {FormatFixed(1e300, 2).substr(0, 4), "1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Text, c.Expected);
    EXPECT_DOUBLE_EQ(StrToFloat("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(StrToFloat("2,5"), 2.5);
}

// The editors' texts follow the user's decimal separator when written and read "." and "," alike;
// degrees-minutes-seconds round into whole units of the last place shown.
TEST(Numbers, EditTextsOfNumbersAndAngles)
{
    const double degree = std::numbers::pi / 180;
    // "." in the expected texts stands for the user's separator.
    auto user = [](std::string aText) {
        for (char& c : aText)
            if (c == '.')
                c = UserDecimalSeparator();
        return aText;
    };
    struct {
        double Value;
        int Precision;
        std::string Text;
    } numbers[] = {
        {0.1, 14, "0.1"}, {-2.5, 3, "-2.5"}, {1234.5678, 6, "1234.57"}, {1e20, 15, "1e+20"}, {0, 14, "0"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(NumberToEditText(n.Value, n.Precision), user(n.Text)) << n.Text;

    struct {
        const char* Text;
        bool Read;
        double Value;
    } read[] = {
        {"1.5", true, 1.5}, {" 1,5 ", true, 1.5}, {"-2e3", true, -2000}, {"abc", false, 0},
        {"", false, 0},     {"1e400", false, 0},  {"nan", false, 0},      {"1.5.2", false, 0},
    };
    for (const auto& r : read) {
        double value = 0;
        EXPECT_EQ(TryEditTextToNumber(r.Text, value), r.Read) << r.Text;
        if (r.Read) {
            EXPECT_DOUBLE_EQ(value, r.Value) << r.Text;
        }
    }

    struct {
        double Angle;
        int Decimals;
        std::string Text;
    } shown[] = {
        {90 * degree, 7, "90°00'00\""},
        {-(12 + 30 / 60.0 + 15.5 / 3600) * degree, 7, "-12°30'15.5\""},
        {(1 - 1e-9 / 3600) * degree, 7, "1°00'00\""}, // rounding carries into minutes and degrees
        {(359 + 59 / 60.0 + 59.25 / 3600) * degree, 1, "359°59'59.3\""},
        {-1e-15, 7, "0°00'00\""}, // no sign on a zero shown
        {(5 + 6 / 60.0 + 7 / 3600.0) * degree, 0, "5°06'07\""},
    };
    for (const auto& a : shown)
        EXPECT_EQ(AngleToDMSEditText(a.Angle, a.Decimals), user(a.Text)) << a.Text;

    struct {
        const char* Text;
        bool Read;
        double Degrees;
    } angles[] = {
        {"-12°30'15,5\"", true, -(12 + 30 / 60.0 + 15.5 / 3600)},
        {"359 59 59.9999999", true, 360 - 1e-7 / 3600},
        {" +10°30′15″ ", true, 10 + 30 / 60.0 + 15 / 3600.0},
        {"1:30", true, 1.5},
        {"45", true, 45},
        {"0.5°", true, 0.5},
        {"12°60'", false, 0},
        {"1°2'60\"", false, 0},
        {"1°2'3\"4", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"°'", false, 0},
        {"1e2", false, 0},
        {"1°-2'", false, 0},
    };
    for (const auto& a : angles) {
        double angle = 0;
        EXPECT_EQ(TryDMSEditTextToAngle(a.Text, angle), a.Read) << a.Text;
        if (a.Read) {
            EXPECT_NEAR(angle, a.Degrees * degree, 1e-12) << a.Text;
        }
    }
}

TEST(CivilDate, DayNumbersBothWays)
{
    // Day 0 is 1899-12-30, 25569 is 1970-01-01 and -693593 is 0001-01-01. Each case is checked in
    // both directions.
    struct Case {
        int64_t Days, Year;
        int Month, Day;
    } cases[] = {{0, 1899, 12, 30}, {2, 1900, 1, 1}, {25569, 1970, 1, 1}, {36585, 2000, 2, 29}, {-693593, 1, 1, 1}};
    for (const Case& c : cases) {
        TCivilDate d = DaysToCivilDate(c.Days);
        EXPECT_EQ(d.Year, c.Year) << c.Days;
        EXPECT_EQ(d.Month, c.Month) << c.Days;
        EXPECT_EQ(d.Day, c.Day) << c.Days;
        EXPECT_EQ(CivilDateToDays(c.Year, c.Month, c.Day), c.Days);
    }
}
