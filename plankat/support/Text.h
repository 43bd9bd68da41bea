#pragma once
// Text helpers used all over the module. Strings are UTF-8 everywhere.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Plankat {

// Case-insensitive comparison for Latin letters only: Cyrillic and every other letter compare exactly.
bool SameTextLatin(std::string_view a, std::string_view b);
int CompareTextLatin(std::string_view a, std::string_view b);
std::string UpperCaseLatin(std::string_view s);
std::string LowerCaseLatin(std::string_view s);

// Unicode upper/lower casing (ICU, root locale rules).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Locale-aware case-insensitive comparison of whole Unicode text (ICU case folding).
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Removes leading and trailing characters with codes up to and including space.
std::string Trim(std::string_view s);
// The part of s that Trim keeps, without copying it.
std::string_view TrimmedView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

bool StartsWithLatin(std::string_view s, std::string_view prefix);

// Number of Unicode code points in a UTF-8 text; and the first n code points of it.
size_t Utf8Length(std::string_view s);
std::string Utf8Left(std::string_view s, size_t n);
// Checks that the bytes form valid UTF-8.
bool IsValidUtf8(std::string_view s);

// Replaces every occurrence of `from` by `to`.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::vector<std::string> Split(std::string_view s, char sep);

// Format with the runtime library's directives: %s %d %u %x %X %f %e %g %n %%, with optional
// index ("%1:s"), '-' flag, width and precision ("%9.8f", "%.3d"). Arguments bind in order unless an
// index is given; the next unindexed directive takes the argument after the indexed one.
using FormatArg = std::variant<int64_t, double, std::string>;
struct FmtArg {
    FormatArg v;
    FmtArg(int i) : v(int64_t(i)) {}
    FmtArg(unsigned i) : v(int64_t(i)) {}
    FmtArg(long i) : v(int64_t(i)) {}
    FmtArg(unsigned long i) : v(int64_t(i)) {}
    FmtArg(long long i) : v(int64_t(i)) {}
    FmtArg(unsigned long long i) : v(int64_t(i)) {}
    FmtArg(double d) : v(d) {}
    FmtArg(const char* s) : v(std::string(s ? s : "")) {}
    FmtArg(std::string s) : v(std::move(s)) {}
    FmtArg(std::string_view s) : v(std::string(s)) {}
};
std::string Format(std::string_view aFormat, std::initializer_list<FmtArg> anArgs);
std::string Format(std::string_view aFormat, const std::vector<FmtArg>& anArgs);

} // namespace Plankat
