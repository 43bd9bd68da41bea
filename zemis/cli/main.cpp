// zemis: the host's command-line tool.
#include "zemis/cli/Commands.h"

#include "plankat/support/CommandLine.h"

#include <clocale>
#include <exception>
#include <iostream>

namespace {
// The help shown by main for --help, for -h, for no words, and for an unknown group.
const char* const cUsage = "usage:\n"
                 "  zemis addon register LIB [--app-id ID] [--inactive]\n"
                 "  zemis addon unregister LIB\n"
                 "  zemis addon list [--app-id ID]\n"
                 "  zemis addon run --db FILE [--macro N]... [--notify N]... [--password-file F]\n"
                 "      (the add-ons' password: the first line of F, else $PLANKAT_PASSWORD, else asked on the terminal)\n"
                 "  zemis db create FILE\n"
                 "  zemis db info FILE\n"
                 "  zemis db object FILE ID\n"
                 "  zemis db set-cs FILE --caption TEXT --format FORMAT --params TEXT [--bbox \"X1 Y1 X2 Y2\"] [--switch-xy] [--force]\n"
                 "  zemis db views URI\n"
                 "  zemis render --db FILE --out PNG [--bbox \"X1 Y1 X2 Y2\"] [--size WxH]\n"
                 "  zemis window --db FILE [--grab PNG]\n"
                 "The database FILE is a file, or a PostgreSQL database named by a URI such as\n"
                 "postgresql://user@host/name or postgresql:///name?host=/run/postgresql (\"db create\" makes the\n"
                 "schema in an empty one).\n";
} // namespace

int main(int argc, char** argv)
{
    // The "C" locale makes the C library's number formatting and parsing use "." as the decimal
    // separator whatever the user's locale is.
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help requested with --help or -h exits 0; no words at all exits 2. Both print to the error
    // stream.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cerr << cUsage;
        return args.empty() ? 2 : 0;
    }
    std::string group = args[0];
    // The group word is removed, so each handler receives only the words after it.
    args.erase(args.begin());
    Plankat::TCommandInfo info;
    info.Usage = cUsage;
    info.Program = "zemis";
    // The group is chosen inside RunCommand, so exceptions from the handlers are reported through
    // it.
    return Plankat::RunCommand(info, [&] {
        if (group == "addon")
            return Zemis::RunAddonCommand(args);
        if (group == "db")
            return Zemis::RunDbCommand(args);
        if (group == "render")
            return Zemis::RunRenderCommand(args);
        if (group == "window")
            return Zemis::RunWindowCommand(args);
        throw Plankat::EUsageError(""); // the usage alone
    });
}
