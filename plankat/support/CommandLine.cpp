/*
 * Parses a tool's arguments against a TOptionSpec into a TCommandLine, runs a command body and
 * turns its outcome into an exit code, and reads the four numbers of a bounding-box text. The
 * overload of RunCommand that takes arguments wraps parsing, the help request and the body into
 * one closure for the plain overload. Usage errors raised while parsing therefore reach the same
 * handlers as those raised by the body. ParseCommandLine walks the words once, left to right, and
 * stops at the first wrong word by throwing.
 */
#include "plankat/support/CommandLine.h"

#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Plankat {

namespace {

bool Contains(const std::vector<std::string>& aList, const std::string& aWord)
{
    return std::find(aList.begin(), aList.end(), aWord) != aList.end();
}

EUsageError UsageError(const std::string& aWording, const std::string& aWord)
{
    return EUsageError(Format(aWording, {aWord}));
}

} // namespace

std::string TCommandLine::Value(const std::string& aName) const
{
    auto it = Values.find(aName);
    return it == Values.end() ? std::string() : it->second;
}

const std::vector<std::string>& TCommandLine::List(const std::string& aName) const
{
    // Returned by reference when the option is absent, so the empty list must be static to outlive
    // the call.
    static const std::vector<std::string> cNone;
    auto it = Lists.find(aName);
    return it == Lists.end() ? cNone : it->second;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& anArgs, const TOptionSpec& aSpec)
{
    TCommandLine r;
    bool options = true;
    for (size_t i = 0; i < anArgs.size(); ++i) {
        const std::string& a = anArgs[i];
        // Words shorter than two characters, such as "-" itself, and every word after "--" are
        // positional; with Positional off they are refused in the Unknown wording.
        if (!options || a.size() < 2 || a[0] != '-') {
            if (!aSpec.Positional)
                throw UsageError(aSpec.Unknown, a);
            r.Positional.push_back(a);
        } else if (a == "--") {
            options = false;
        } else if (aSpec.Help && (a == "--help" || a == "-h")) {
            r.Help = true;
        } else if (Contains(aSpec.Values, a) || Contains(aSpec.Repeatable, a)) {
            if (i + 1 >= anArgs.size())
                throw UsageError(aSpec.NeedsValue, a);
            // The value is the next word whatever it holds, so "--out --force" gives --out the
            // value "--force".
            const std::string& value = anArgs[++i];
            // A name listed both in Values and in Repeatable is treated as repeatable.
            if (Contains(aSpec.Repeatable, a))
                r.Lists[a].push_back(value);
            else if (!r.Values.emplace(a, value).second) {
                // emplace keeps the first value; with RepeatsReplace the later one wins, so "-n 1
                // -n 2" leaves "2".
                if (!aSpec.RepeatsReplace)
                    throw UsageError(aSpec.GivenTwice, a);
                r.Values[a] = value;
            }
        } else if (Contains(aSpec.Flags, a)) {
            // With RepeatsReplace a repeated flag is just kept once.
            if (!r.Flags.insert(a).second && !aSpec.RepeatsReplace)
                throw UsageError(aSpec.GivenTwice, a);
        } else {
            throw UsageError(aSpec.Unknown, a);
        }
    }
    return r;
}

int RunCommand(const TCommandInfo& anInfo, const std::vector<std::string>& anArgs,
               const std::function<int(const TCommandLine&)>& aBody)
{
    return RunCommand(anInfo, [&] {
        TCommandLine line = ParseCommandLine(anArgs, anInfo.Options);
        if (line.Help) {
            std::cout << anInfo.Help;
            return cExitDone;
        }
        return aBody(line);
    });
}

int RunCommand(const TCommandInfo& anInfo, const std::function<int()>& aBody)
{
    try {
        return aBody();
    } catch (const EUsageError& e) {
        // An EUsageError with an empty message prints only the usage text.
        if (*e.what())
            std::cerr << anInfo.Name << ": " << e.what() << "\n";
        std::cerr << anInfo.Usage;
        return cExitUsage;
    } catch (const std::exception& e) {
        // Without a Program name the exception is rethrown unchanged to the caller.
        if (anInfo.Program.empty())
            throw;
        std::cerr << anInfo.Program << ": " << e.what() << "\n";
        return anInfo.FailureCode;
    }
}

TBoxTextResult ParseBoxText(std::string_view aText, TBoxNumbers& aBox)
{
    std::vector<std::string> words;
    // Pieces left empty by repeated spaces are dropped, so "1  2 3 4" still gives four words.
    for (const std::string& piece : Split(aText, ' ')) {
        std::string word = Trim(piece);
        if (!word.empty())
            words.push_back(word);
    }
    if (words.size() != 4)
        return TBoxTextResult::NotFourWords;
    double v[4];
    for (size_t i = 0; i < 4; ++i)
        if (!TryStrToFloat(words[i], v[i]) || !std::isfinite(v[i]))
            return TBoxTextResult::NotNumbers;
    // aBox is written only on success; after either failure it keeps its earlier values.
    aBox = {v[0], v[1], v[2], v[3]};
    return TBoxTextResult::Parsed;
}

} // namespace Plankat
