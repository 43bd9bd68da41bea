// The option parser and RunCommand of the tools, and the bounding-box text.
#include "plankat/support/CommandLine.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace Plankat;

namespace {

// The option table shared by the tests below: two options that take a value, one flag and one
// repeatable option; each test copies it and changes only the fields it needs.
TOptionSpec Spec()
{
    TOptionSpec spec;
    spec.Values = {"--db", "--out"};
    spec.Flags = {"--all"};
    spec.Repeatable = {"--layer"};
    return spec;
}

// What a parse gave, in one line: positional words, values, lists, flags, help; or the usage error.
std::string Parsed(const std::vector<std::string>& anArgs, const TOptionSpec& aSpec)
{
    // Renders a parse as one string: positional words in brackets, then " name=value" for each
    // value, " name+value" for each list entry, each flag, and " help". A thrown EUsageError
    // becomes "usage: " plus its message, so one expected string covers both success and failure.
    try {
        TCommandLine line = ParseCommandLine(anArgs, aSpec);
        std::string r;
        for (const auto& word : line.Positional)
            r += "[" + word + "]";
        for (const auto& [name, value] : line.Values)
            r += " " + name + "=" + value;
        for (const auto& [name, values] : line.Lists)
            for (const auto& value : values)
                r += " " + name + "+" + value;
        for (const auto& flag : line.Flags)
            r += " " + flag;
        return r + (line.Help ? " help" : "");
    } catch (const EUsageError& e) {
        return std::string("usage: ") + e.what();
    }
}

} // namespace

TEST(CommandLine, ParsesOptionsFlagsListsAndPositionalWords)
{
    // strict keeps the defaults of Spec. loose turns off help and positional words, lets a
    // repeated option replace the earlier one, and sets its own message formats, where %s takes
    // the option or argument. For example, "--db a --db b --all --all" under loose gives " --db=b
    // --all": the last value wins and the flag shows once.
    TOptionSpec strict = Spec();
    TOptionSpec loose = Spec();
    loose.Help = false;
    loose.Positional = false;
    loose.RepeatsReplace = true;
    loose.NeedsValue = "%s needs a value";
    loose.Unknown = "unknown argument \"%s\"";
    const struct {
        std::vector<std::string> Args;
        // Held by reference: the cases refer to strict and loose, which outlive the array.
        const TOptionSpec& Spec;
        const char* Expected;
    } cases[] = {
        {{}, strict, ""},
        {{"a.gml", "--db", "d.zdb", "b.gml", "--all"}, strict, "[a.gml][b.gml] --db=d.zdb --all"},
        {{"--layer", "A", "--layer", "B"}, strict, " --layer+A --layer+B"},
        {{"--db", "--out"}, strict, " --db=--out"}, // a value may start with "-"
        {{"-", "--", "--db", "-x"}, strict, "[-][--db][-x]"}, // "--" ends the options
        {{"-h"}, strict, " help"},
        {{"--db", "a", "--help"}, strict, " --db=a help"},
        {{"--db"}, strict, "usage: option --db needs a value"},
        {{"--fast"}, strict, "usage: unknown option --fast"},
        {{"-x"}, strict, "usage: unknown option -x"},
        {{"--db", "a", "--db", "b"}, strict, "usage: option --db is given twice"},
        {{"--all", "--all"}, strict, "usage: option --all is given twice"},
        {{"--db", "a", "--db", "b", "--all", "--all"}, loose, " --db=b --all"},
        {{"--help"}, loose, "usage: unknown argument \"--help\""},
        {{"extra"}, loose, "usage: unknown argument \"extra\""},
        {{"--", "extra"}, loose, "usage: unknown argument \"extra\""},
        {{"--out"}, loose, "usage: --out needs a value"},
    };
    for (const auto& c : cases) {
        // The arguments are joined with spaces only to name the failing case in the test output.
        std::string args;
        for (const auto& a : c.Args)
            args += a + " ";
        EXPECT_EQ(Parsed(c.Args, c.Spec), c.Expected) << args;
    }
}

TEST(CommandLine, RunCommandGivesTheExitCodeAndReports)
{
    TCommandInfo info;
    info.Name = "tool cmd";
    info.Usage = "usage: tool cmd --db FILE\n";
    info.Help = "usage: tool cmd --db FILE\n\nHelp.\n";
    info.Options = Spec();
    info.Program = "tool";
    // FailureCode is the exit code used when the command throws a plain exception. A usage error
    // gives 2 and prints "Name: message" and then the usage text, or only the usage text if the
    // message is empty. A plain exception prints "Program: message": "--db fail" with FailureCode
    // 2 gives code 2 and "tool: it failed".
    const struct {
        std::vector<std::string> Args;
        int FailureCode;
        int Code;
        const char* Out;
        const char* Err;
    } cases[] = {
        {{"--db", "x"}, 1, 0, "x\n", ""},
        {{"--db", "stopped"}, 1, 130, "stopped\n", ""},
        {{"--help"}, 1, 0, "usage: tool cmd --db FILE\n\nHelp.\n", ""},
        {{"--bogus"}, 1, 2, "", "tool cmd: unknown option --bogus\nusage: tool cmd --db FILE\n"},
        {{}, 1, 2, "", "usage: tool cmd --db FILE\n"}, // an empty message: the usage alone
        {{"--db", "fail"}, 1, 1, "", "tool: it failed\n"},
        {{"--db", "fail"}, 2, 2, "", "tool: it failed\n"},
    };
    for (const auto& c : cases) {
        info.FailureCode = c.FailureCode;
        std::ostringstream out, err;
        // cout and cerr are pointed at string streams so the command's output can be compared.
        // They are restored before the checks.
        auto* oldOut = std::cout.rdbuf(out.rdbuf());
        auto* oldErr = std::cerr.rdbuf(err.rdbuf());
        // Empty --db throws an empty EUsageError, "fail" throws runtime_error, and "stopped"
        // returns cExitStopped, which the table expects as 130. Any other value returns cExitDone,
        // expected as 0.
        int code = RunCommand(info, c.Args, [](const TCommandLine& aLine) {
            std::string db = aLine.Value("--db");
            if (db.empty())
                throw EUsageError("");
            if (db == "fail")
                throw std::runtime_error("it failed");
            std::cout << db << "\n";
            return db == "stopped" ? cExitStopped : cExitDone;
        });
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
        EXPECT_EQ(code, c.Code) << c.Out << c.Err;
        EXPECT_EQ(out.str(), c.Out);
        EXPECT_EQ(err.str(), c.Err);
    }
    // Without a program a failure goes to the caller.
    info.Program.clear();
    // This overload takes no arguments. With Program empty, the exception is rethrown instead of
    // being reported as an exit code.
    EXPECT_THROW(RunCommand(info, [] () -> int { throw std::runtime_error("x"); }), std::runtime_error);
}

// ParseBoxText needs exactly four whitespace-separated words. Each word must be a finite number
// with "." or "," as decimal separator, and the numbers are kept in the order given. "1,2,3,4" is
// one word, so it gives NotFourWords. "1e999" overflows to infinity, so it gives NotNumbers.
TEST(BoxText, FourFiniteNumbersInTheOrderGiven)
{
    const struct {
        const char* Text;
        TBoxTextResult Result;
        TBoxNumbers Box;
    } cases[] = {
        {"1 2 3 4", TBoxTextResult::Parsed, {1, 2, 3, 4}},
        {"  10  -2.5   3e2 4,25 ", TBoxTextResult::Parsed, {10, -2.5, 300, 4.25}},
        {"7300000,5 4000000 7700000 8000000", TBoxTextResult::Parsed, {7300000.5, 4000000, 7700000, 8000000}},
        {"5 6 1 2", TBoxTextResult::Parsed, {5, 6, 1, 2}}, // not reordered
        {"", TBoxTextResult::NotFourWords, {}},
        {"1 2 3", TBoxTextResult::NotFourWords, {}},
        {"1 2 3 4 5", TBoxTextResult::NotFourWords, {}},
        {"1,2,3,4", TBoxTextResult::NotFourWords, {}},
        {"0 0 a 1", TBoxTextResult::NotNumbers, {}},
        {"0 0 inf 1", TBoxTextResult::NotNumbers, {}},
        {"0 0 nan 1", TBoxTextResult::NotNumbers, {}},
        {"0 0 1e999 1", TBoxTextResult::NotNumbers, {}},
    };
    for (const auto& c : cases) {
        TBoxNumbers box;
        EXPECT_EQ(ParseBoxText(c.Text, box), c.Result) << c.Text;
        // The box is only checked after a successful parse; the cases set no contents for a failed
        // one.
        if (c.Result == TBoxTextResult::Parsed) {
            EXPECT_EQ(box.X1, c.Box.X1) << c.Text;
            EXPECT_EQ(box.Y1, c.Box.Y1) << c.Text;
            EXPECT_EQ(box.X2, c.Box.X2) << c.Text;
            EXPECT_EQ(box.Y2, c.Box.Y2) << c.Text;
        }
    }
}
