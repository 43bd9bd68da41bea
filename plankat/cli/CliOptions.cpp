/*
 * Parses a command's arguments in one left-to-right pass. Each argument is sorted as help, a value
 * option (single or repeatable), a flag, an unknown option or a positional argument. For example,
 * {"--db", "x.db", "a.gml"} with aNames {"--db"} gives Values["--db"] = "x.db" and Positional
 * {"a.gml"}.
 */
#include "CliOptions.h"

#include <algorithm>

namespace PlankatCli {

TOptions ParseOptions(const std::vector<std::string>& anArgs, const std::vector<std::string>& aNames,
                      const std::vector<std::string>& aFlags, const std::vector<std::string>& aRepeatable)
{
    auto contains = [](const std::vector<std::string>& aList, const std::string& a) {
        return std::find(aList.begin(), aList.end(), a) != aList.end();
    };
    TOptions r;
    for (size_t i = 0; i < anArgs.size(); ++i) {
        const std::string& a = anArgs[i];
        if (a == "--help" || a == "-h") {
            r.Help = true;
        } else if (contains(aNames, a) || contains(aRepeatable, a)) {
            // The next argument is taken as the value even if it starts with "-". For example,
            // "--out --db" sets --out to "--db".
            if (i + 1 >= anArgs.size())
                throw TUsageError("option " + a + " needs a value");
            if (contains(aRepeatable, a))
                r.Lists[a].push_back(anArgs[++i]);
            else if (!r.Values.emplace(a, anArgs[++i]).second)
                throw TUsageError("option " + a + " is given twice");
        } else if (contains(aFlags, a)) {
            if (!r.Flags.insert(a).second)
                throw TUsageError("option " + a + " is given twice");
        } else if (a.size() > 1 && a[0] == '-') {
            throw TUsageError("unknown option " + a);
        } else {
            r.Positional.push_back(a);
        }
    }
    return r;
}

std::string Value(const TOptions& anOptions, const std::string& aName)
{
    auto it = anOptions.Values.find(aName);
    return it == anOptions.Values.end() ? std::string() : it->second;
}

} // namespace PlankatCli
