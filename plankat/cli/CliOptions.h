#pragma once
// Options of a command of the `plankat` tool: named options taking one value, flags, and the
// remaining positional arguments.
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace PlankatCli {

// Wrong arguments: the command prints its usage and exits with 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptions {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;
    std::map<std::string, std::vector<std::string>> Lists; // the repeatable options' values in order
    std::set<std::string> Flags;
    bool Help = false;
};

// Each of aNames takes one value, each of aFlags none; "--help" and "-h" set Help. Anything else
// starting with "-", a missing value or an option given twice raises TUsageError. Each of aRepeatable
// takes one value and may be given any number of times.
TOptions ParseOptions(const std::vector<std::string>& anArgs, const std::vector<std::string>& aNames,
                      const std::vector<std::string>& aFlags = {}, const std::vector<std::string>& aRepeatable = {});
// The option's value, "" when it is not given.
std::string Value(const TOptions& anOptions, const std::string& aName);

} // namespace PlankatCli
