/*
 * Reads a caller's condition token by token and writes it back from recognised tokens only.
 * Whitespace is dropped, and a bare word is either an allowed keyword, written in upper case, or a
 * field of the table, written quoted in its stored spelling. Any other character must start an
 * operator. Tokens are joined by single spaces, parentheses must balance, and the "?" marks must
 * match the expected parameter count. Anything else throws.
 */
#include "zemis/db/SqlFragment.h"

#include "plankat/support/Text.h"

#include <algorithm>

namespace Zemis {

using Plankat::EZemisHostError;

namespace {

// Any byte from 0x80 up counts, so UTF-8 names pass whole. A digit may not come first.
bool IdentChar(unsigned char c, bool aFirst)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80 || (!aFirst && c >= '0' && c <= '9');
}

[[noreturn]] void Refuse(const std::string& aCondition, const std::string& aWhat)
{
    throw EZemisHostError("Недопустимое условие \"" + aCondition + "\": " + aWhat);
}

} // namespace

std::string RebuildCondition(const std::string& aCondition, const std::vector<TFieldDef>& aFields, size_t aParamCount)
{
    static const char* keywords[] = {"AND", "OR", "NOT", "IS", "NULL", "LIKE", "IN", "BETWEEN"};
    // Two-character operators come before their one-character prefixes, so "<=" is not read as "<"
    // then "=".
    static const char* operators[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")", ","};
    std::string out;
    size_t params = 0, i = 0;
    const std::string& s = aCondition;
    int depth = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= ' ') {
            ++i;
            continue;
        }
        std::string token;
        if (c == '?') {
            ++params;
            token = "?";
            ++i;
        } else if (IdentChar(c, true) || c == '"' || c == '[') {
            std::string name;
            // A quoted name runs to the first closing mark, with no escaping. It is never a
            // keyword, so [NOT] names a field.
            if (c == '"' || c == '[') {
                char close = c == '"' ? '"' : ']';
                size_t end = s.find(close, i + 1);
                if (end == std::string::npos) Refuse(aCondition, "незакрытое имя поля");
                name = s.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                size_t j = i;
                while (j < s.size() && IdentChar(static_cast<unsigned char>(s[j]), j == i)) ++j;
                name = s.substr(i, j - i);
                i = j;
                std::string upper = Plankat::UpperCaseLatin(name);
                if (std::find(std::begin(keywords), std::end(keywords), upper) != std::end(keywords)) {
                    out += (out.empty() ? "" : " ") + upper;
                    continue;
                }
            }
            // Fields match with Latin letters case-insensitive. "name = ?" against the field
            // "Name" becomes the quoted Name, then "= ?".
            auto it = std::find_if(aFields.begin(), aFields.end(), [&](auto& f) { return Plankat::SameTextLatin(f.Name, name); });
            if (it == aFields.end()) Refuse(aCondition, "поле \"" + name + "\" не найдено");
            token = QuoteIdent(it->Name);
        } else {
            for (auto op : operators)
                if (s.compare(i, std::char_traits<char>::length(op), op) == 0) {
                    token = op;
                    break;
                }
            // Quotes, digits and any other character land here, so literals are refused.
            if (token.empty()) Refuse(aCondition, "значения передаются только параметрами");
            i += token.size();
            if (token == "(") ++depth;
            // A closing parenthesis without a match is refused at once, not at the end.
            if (token == ")" && --depth < 0) Refuse(aCondition, "лишняя скобка");
        }
        out += (out.empty() ? "" : " ") + token;
    }
    if (depth != 0) Refuse(aCondition, "незакрытая скобка");
    if (params != aParamCount)
        throw EZemisHostError("Число параметров (" + std::to_string(aParamCount) + ") не совпадает с числом \"?\" в условии (" +
                              std::to_string(params) + ")");
    return out;
}

} // namespace Zemis
