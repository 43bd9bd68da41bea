// plankat: the module's command-line tool.
#include "AdminCommands.h"
#include "ExportCommand.h"
#include "ImportCommand.h"
#include "PackageInput.h"
#include "ProcessingCommands.h"

#include "plankat/classifier/ClassifierStats.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/support/CommandLine.h"

#include <clocale>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// This text serves both the top-level help and the errors of classifier stats, so that wrong
// arguments to either show the same full usage.
std::string UsageText()
{
    return std::string("usage:\n"
                       "  plankat classifier stats [--package ZIP|FOLDER]\n") +
           PlankatCli::AdminCommandsUsage() + PlankatCli::ProcessingCommandsUsage() + "  " +
           PlankatCli::ImportCommandUsage() + "\n  " + PlankatCli::ExportCommandUsage() + "\n" +
           "  plankat COMMAND --help\n" +
           "--db FILE names a database file, or a PostgreSQL database by a URI (postgresql://...).\n";
}

void Usage() { std::cerr << UsageText(); }

int PrintClassifierStats(const std::string& aPackage)
{
    Plankat::TMetaObjectStorage storage(nullptr);
    auto file = PlankatCli::OpenPackage(aPackage);
    // The package is loaded into the storage first, because the statistics are collected from its
    // classifier together with the package file.
    PlankatCli::LoadPackage(storage, *file);
    auto stats = Plankat::TClassifierStats::Collect(*storage.FClassifier, *file);
    for (const auto& [name, value] : stats.Lines())
        std::cout << name << ": " << value << "\n";
    return 0;
}

// Wrong arguments show the tool's usage.
int ClassifierStats(const std::vector<std::string>& anArgs)
{
    Plankat::TCommandInfo info;
    info.Usage = UsageText();
    info.Program = "plankat";
    // Only --package takes a value. There is no --help and there are no positional arguments, and
    // a repeated --package replaces the earlier one.
    info.Options.Values = {"--package"};
    info.Options.Help = false;
    info.Options.Positional = false;
    info.Options.RepeatsReplace = true;
    info.Options.NeedsValue = info.Options.Unknown = "";
    return Plankat::RunCommand(info, anArgs, [](const Plankat::TCommandLine& aLine) {
        return PrintClassifierStats(aLine.Value("--package"));
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The "C" locale keeps number formatting and parsing on "." decimals whatever the environment
    // sets.
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        Usage();
        // With no arguments, the usage is shown as an error (exit 2). An explicit --help or -h
        // shows it and exits 0.
        return args.empty() ? 2 : 0;
    }
    // The admin and processing groups are asked first, so a name either of them claims takes
    // precedence over the commands checked below.
    if (PlankatCli::IsAdminCommand(args[0]))
        return PlankatCli::RunAdminCommand(args[0], {args.begin() + 1, args.end()});
    if (PlankatCli::IsProcessingCommand(args[0]))
        return PlankatCli::RunProcessingCommand(args[0], {args.begin() + 1, args.end()});
    if (args[0] == "import")
        return PlankatCli::RunImportCommand({args.begin() + 1, args.end()});
    if (args[0] == "export")
        return PlankatCli::RunExportCommand({args.begin() + 1, args.end()});
    // The command is two words, so the arguments after both of them are passed on.
    if (args.size() >= 2 && args[0] == "classifier" && args[1] == "stats")
        return ClassifierStats(std::vector<std::string>(args.begin() + 2, args.end()));
    // An unknown command prints the usage and exits 2.
    Usage();
    return 2;
}
