#pragma once
// The command line of the tools: options taking a value, flags, repeated options and positional
// words; wrong arguments as one exception; RunCommand, which owns a command's usage text and turns
// its result or exception into the exit code; and the bounding-box text "X1 Y1 X2 Y2".
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Plankat {

// The exit codes of the tools.
constexpr int cExitDone = 0;
constexpr int cExitFailed = 1;
constexpr int cExitUsage = 2;
constexpr int cExitStopped = 130; // by Ctrl+C

// Wrong arguments: RunCommand prints the message (unless it is empty) and the usage, and gives 2.
class EUsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The options of a command and the wording of its usage errors ("%s" is the word at fault).
struct TOptionSpec {
    std::vector<std::string> Values;     // each takes one value
    std::vector<std::string> Flags;      // each takes none
    std::vector<std::string> Repeatable; // each takes one value and may be given any number of times
    bool Help = true;                    // "--help" and "-h" ask for the command's help
    bool Positional = true;              // other words are positional; otherwise they are refused as Unknown
    bool RepeatsReplace = false;         // an option given again replaces its value instead of being refused
    std::string NeedsValue = "option %s needs a value";
    std::string Unknown = "unknown option %s";
    std::string GivenTwice = "option %s is given twice";
};

// What ParseCommandLine found.
struct TCommandLine {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values;
    std::map<std::string, std::vector<std::string>> Lists; // the repeatable options' values in order
    std::set<std::string> Flags;
    bool Help = false;

    // The option's value, "" when it is not given.
    std::string Value(const std::string& aName) const;
    // The repeatable option's values in order, none when it is not given.
    const std::vector<std::string>& List(const std::string& aName) const;
    bool Flag(const std::string& aName) const { return Flags.count(aName) != 0; }
};

// A word starting with "-" (other than "-" itself) names an option; "--" ends the options, every
// word after it is positional. An unknown option, a missing value or (unless RepeatsReplace) an
// option given twice raises EUsageError in the wording aSpec gives.
TCommandLine ParseCommandLine(const std::vector<std::string>& anArgs, const TOptionSpec& aSpec);

// A command as RunCommand runs it.
struct TCommandInfo {
    std::string Name;    // usage errors read "<Name>: <message>"
    std::string Usage;   // written to standard error after a usage error
    std::string Help;    // written to standard output for "--help" (exit 0)
    TOptionSpec Options;
    // Other exceptions read "<Program>: <message>" on standard error and give FailureCode; with no
    // Program they pass to the caller.
    std::string Program;
    int FailureCode = cExitFailed;
};

// Runs aBody, whose result is the exit code, and reports a usage error (2) or a failure as anInfo
// says.
int RunCommand(const TCommandInfo& anInfo, const std::function<int()>& aBody);
// Parses anArgs with anInfo.Options first; "--help" prints anInfo.Help.
int RunCommand(const TCommandInfo& anInfo, const std::vector<std::string>& anArgs,
               const std::function<int(const TCommandLine&)>& aBody);

// The four numbers of a bounding box written "X1 Y1 X2 Y2": words apart by spaces, each a finite
// number with "." or "," as the decimal separator (TryStrToFloat), in the order given.
struct TBoxNumbers {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
enum class TBoxTextResult { Parsed, NotFourWords, NotNumbers };
TBoxTextResult ParseBoxText(std::string_view aText, TBoxNumbers& aBox);

} // namespace Plankat
