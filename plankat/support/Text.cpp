/*
 * Text helpers over UTF-8 std::string: ASCII-only case mapping and comparison, locale-aware case
 * mapping and case-folded comparison through ICU, trimming, UTF-8 counting and validation,
 * splitting and replacing. It also has a Format that takes %[index:][-][width][.prec]type
 * specifiers with typed arguments. The Ansi case functions take the byte-wise Latin path when the
 * text is pure ASCII and the default locale is neither Turkish nor Azerbaijani.
 */
#include "plankat/support/Text.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>

namespace Plankat {

namespace {
// Only a–z and A–Z change; every other byte, including UTF-8 sequences, passes through.
inline char LatinUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char LatinLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string ToUtf8(const icu::UnicodeString& u)
{
    std::string out;
    u.toUTF8String(out);
    return out;
}
} // namespace

// Compares upper-cased bytes as unsigned values, then lengths. For example, abc vs ABD gives -1,
// ab vs AB gives 0 and ab vs abc gives -1. Upper-casing puts '_' (0x5F) after all letters.
int CompareTextLatin(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = (unsigned char)LatinUpper(a[i]);
        unsigned char cb = (unsigned char)LatinUpper(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameTextLatin(std::string_view a, std::string_view b)
{
    // The size test skips the byte loop for strings that cannot match.
    return a.size() == b.size() && CompareTextLatin(a, b) == 0;
}

std::string UpperCaseLatin(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = LatinUpper(c);
    return r;
}

std::string LowerCaseLatin(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = LatinLower(c);
    return r;
}

namespace {

// ASCII text changes case as Latin letters do, in every locale but those with a dotted and a dotless i.
bool CasesLikeLatin(std::string_view s)
{
    for (char c : s)
        if ((unsigned char)c >= 0x80)
            return false;
    // Turkish and Azerbaijani upper-case i to a dotted capital I, so for them even ASCII text goes
    // through ICU.
    std::string_view language = icu::Locale::getDefault().getLanguage();
    return language != "tr" && language != "az";
}

} // namespace

std::string AnsiUpperCase(std::string_view s)
{
    if (CasesLikeLatin(s))
        return UpperCaseLatin(s);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
    u.toUpper(icu::Locale::getDefault());
    return ToUtf8(u);
}

std::string AnsiLowerCase(std::string_view s)
{
    if (CasesLikeLatin(s))
        return LowerCaseLatin(s);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
    u.toLower(icu::Locale::getDefault());
    return ToUtf8(u);
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    icu::UnicodeString ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), int32_t(a.size())));
    icu::UnicodeString ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), int32_t(b.size())));
    // Uses default Unicode case folding, independent of the locale, with the result clamped to -1,
    // 0 or 1.
    int r = ua.caseCompare(ub, U_FOLD_CASE_DEFAULT);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

std::string TrimLeft(std::string_view s)
{
    size_t i = 0;
    // Any byte up to and including space counts as blank, control characters too. Bytes of
    // multi-byte UTF-8 are never trimmed.
    while (i < s.size() && (unsigned char)s[i] <= ' ')
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && (unsigned char)s[n - 1] <= ' ')
        --n;
    return std::string(s.substr(0, n));
}

std::string_view TrimmedView(std::string_view s)
{
    size_t b = 0, e = s.size();
    // Trims the end first so the start loop stops at e; an all-blank string yields an empty view.
    // The view refers to the storage of s.
    while (e > 0 && (unsigned char)s[e - 1] <= ' ')
        --e;
    while (b < e && (unsigned char)s[b] <= ' ')
        ++b;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

bool StartsWithLatin(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && SameTextLatin(s.substr(0, prefix.size()), prefix);
}

// Counts bytes that are not continuation bytes (10xxxxxx), so the three-byte euro sign counts as
// 1.
size_t Utf8Length(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Cuts just before the lead byte of code point n+1. For example, n=2 on aéb returns aé, and n=0
// returns "".
std::string Utf8Left(std::string_view s, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (((unsigned char)s[i] & 0xC0) != 0x80) {
            if (count == n)
                return std::string(s.substr(0, i));
            ++count;
        }
    }
    return std::string(s);
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        else if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the string fails.
        if (i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = (unsigned char)s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, UTF-16 surrogates and values above U+10FFFF. For example, C0 80
        // decodes to 0 with length 2 and fails the first test.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Replaces without overlap, left to right, so replacing aa by b in aaa gives ba. An empty from
// returns s unchanged, which also prevents an endless loop.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(s);
    std::string r;
    size_t pos = 0;
    while (true) {
        size_t f = s.find(from, pos);
        if (f == std::string_view::npos) {
            r.append(s.substr(pos));
            return r;
        }
        r.append(s.substr(pos, f - pos));
        r.append(to);
        pos = f + from.size();
    }
}

// Always returns at least one part; separators at the edges or in a row give empty parts. For
// example, a,,b, split on ',' gives a, "", b, "".
std::vector<std::string> Split(std::string_view s, char sep)
{
    std::vector<std::string> r;
    size_t pos = 0;
    while (true) {
        size_t f = s.find(sep, pos);
        if (f == std::string_view::npos) {
            r.emplace_back(s.substr(pos));
            return r;
        }
        r.emplace_back(s.substr(pos, f - pos));
        pos = f + 1;
    }
}

namespace {
[[noreturn]] void FormatError(std::string_view aFormat)
{
    throw EConvertError("Format '" + std::string(aFormat) + "' invalid or incompatible with argument");
}
} // namespace

std::string Format(std::string_view aFormat, std::initializer_list<FmtArg> anArgs)
{
    return Format(aFormat, std::vector<FmtArg>(anArgs));
}

std::string Format(std::string_view aFormat, const std::vector<FmtArg>& anArgs)
{
    std::string out;
    size_t argIndex = 0;
    size_t i = 0;
    while (i < aFormat.size()) {
        char c = aFormat[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        // A lone % at the end of the format is an error; %% yields a single %.
        if (i >= aFormat.size())
            FormatError(aFormat);
        if (aFormat[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // [index ":"] ["-"] [width] ["." prec] type
        size_t start = i;
        // Digits count as an index only when a colon follows them; otherwise the scan restarts at
        // start so the same digits are read as the width. In %5d the width is 5, and in %1:d the
        // index is 1.
        long index = -1;
        while (i < aFormat.size() && isdigit((unsigned char)aFormat[i]))
            ++i;
        if (i < aFormat.size() && aFormat[i] == ':' && i > start) {
            index = std::stol(std::string(aFormat.substr(start, i - start)));
            ++i;
        } else {
            i = start;
        }
        bool left = false;
        if (i < aFormat.size() && aFormat[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1, prec = -1;
        size_t ws = i;
        while (i < aFormat.size() && isdigit((unsigned char)aFormat[i]))
            ++i;
        if (i > ws)
            width = std::stoi(std::string(aFormat.substr(ws, i - ws)));
        if (i < aFormat.size() && aFormat[i] == '.') {
            ++i;
            size_t ps = i;
            while (i < aFormat.size() && isdigit((unsigned char)aFormat[i]))
                ++i;
            prec = i > ps ? std::stoi(std::string(aFormat.substr(ps, i - ps))) : 0;
        }
        if (i >= aFormat.size())
            FormatError(aFormat);
        // Type letters are case-insensitive; only X changes the output, to upper-case hex.
        char type = char(tolower((unsigned char)aFormat[i]));
        bool upperHex = aFormat[i] == 'X';
        ++i;
        // An explicit index also moves the sequence on, so %1:s %s with a, b, c gives b c.
        if (index >= 0)
            argIndex = size_t(index);
        if (argIndex >= anArgs.size())
            FormatError(aFormat);
        const FormatArg& a = anArgs[argIndex++].v;
        std::string piece;
        char buf[512];
        switch (type) {
        case 's':
            if (auto p = std::get_if<std::string>(&a))
                piece = *p;
            else
                FormatError(aFormat);
            // A precision on %s cuts to that many code points, not bytes.
            if (prec >= 0)
                piece = Utf8Left(piece, size_t(prec));
            break;
        case 'd':
        case 'u':
        case 'x': {
            auto p = std::get_if<int64_t>(&a);
            if (!p)
                FormatError(aFormat);
            // With a precision, numbers are zero-padded, so %.3d of 7 gives 007. x prints the
            // 64-bit pattern, so -1 gives ffffffffffffffff.
            if (type == 'x')
                snprintf(buf, sizeof buf, upperHex ? "%.*llX" : "%.*llx", prec < 0 ? 1 : prec, (unsigned long long)*p);
            else
                snprintf(buf, sizeof buf, "%.*lld", prec < 0 ? 1 : prec, (long long)*p);
            // For a negative value with a precision, the magnitude is printed unsigned and the
            // sign is added in front, so -5 with %.3d gives -005.
            if (type == 'd' && *p < 0 && prec >= 0) {
                // Negated as unsigned: the most negative value has no positive counterpart.
                snprintf(buf, sizeof buf, "-%.*llu", prec, 0ULL - (unsigned long long)*p);
            }
            piece = buf;
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n': {
            double d;
            // Integer arguments are also accepted for the floating types.
            if (auto p = std::get_if<double>(&a))
                d = *p;
            else if (auto q = std::get_if<int64_t>(&a))
                d = double(*q);
            else
                FormatError(aFormat);
            // The default precision is 15 for g and e, and 2 for f and n.
            if (type == 'g') {
                piece = FormatGeneral(d, prec < 0 ? 15 : prec);
            } else if (type == 'e') {
                piece = FormatScientific(d, prec < 0 ? 15 : prec);
            } else {
                piece = FormatFixed(d, prec < 0 ? 2 : prec);
                if (type == 'n') {
                    // Thousands separated by spaces
                    std::string s = piece;
                    size_t dot = s.find('.');
                    std::string intPart = s.substr(0, dot == std::string::npos ? s.size() : dot);
                    std::string rest = dot == std::string::npos ? "" : s.substr(dot);
                    bool neg = !intPart.empty() && intPart[0] == '-';
                    if (neg)
                        intPart.erase(0, 1);
                    std::string grouped;
                    // A space goes before each digit whose remaining count is a multiple of three,
                    // so 1234567 gets spaces before k=1 and k=4, giving 1 234 567. The minus sign
                    // is set aside first so that -123 does not become - 123.
                    for (size_t k = 0; k < intPart.size(); ++k) {
                        if (k > 0 && (intPart.size() - k) % 3 == 0)
                            grouped += ' ';
                        grouped += intPart[k];
                    }
                    piece = (neg ? "-" : "") + grouped + rest;
                }
            }
            break;
        }
        default:
            FormatError(aFormat);
        }
        // Width counts code points and pads with spaces, on the right when "-" is given; %-5s of
        // ab gives ab followed by three spaces.
        if (width >= 0 && Utf8Length(piece) < size_t(width)) {
            std::string pad(size_t(width) - Utf8Length(piece), ' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

} // namespace Plankat
