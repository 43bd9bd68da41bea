#include "ExportCommand.h"

#include "CliOptions.h"
#include "CommandSession.h"
#include "TerminalProgress.h"
#include "TransformationInput.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/gml/TransformationSetup.h"
#include "plankat/gml/export/GmlExportRun.h"

#include <filesystem>
#include <iostream>

namespace PlankatCli {

using namespace Plankat;

namespace {

const char* const cUsage = "plankat export --db FILE --out DIR (--layer NAME... | --all) [--affine FILE | --target-cs "
                           "\"FORMAT:PARAMS\"] [--package ZIP|FOLDER] [--links FILE]";
const char* const cHelp =
    "Writes the map objects of the chosen classifier layers into GML files in DIR (created when missing):\n"
    "one file per layer named after the host layer, or \"_Point\", \"_Line\" and \"_Area\" files for a layer\n"
    "whose classes have several geometry kinds. --layer NAME (repeatable) names a layer by its caption or\n"
    "feature type name; --all exports every layer. Coordinates pass through the affine transformation of\n"
    "--affine FILE (one \"kind(value)\" item per line) and are labelled with the database's coordinate\n"
    "system, or are transformed from the database's coordinate system into --target-cs. The run's journal\n"
    "goes to standard error, the totals to standard output; Ctrl+C stops after the current object and\n"
    "keeps the file being written complete.\n"
    "Exit code: 0 done, 1 objects rejected or not written or the run failed, 2 usage, 130 stopped by Ctrl+C.\n";

constexpr int cStoppedExitCode = 130;

int Export(const TOptions& anOptions)
{
    std::string out = Value(anOptions, "--out");
    std::string affine = Value(anOptions, "--affine");
    std::string targetText = Value(anOptions, "--target-cs");
    const auto layerIt = anOptions.Lists.find("--layer");
    const std::vector<std::string> layers = layerIt == anOptions.Lists.end() ? std::vector<std::string>{} : layerIt->second;
    bool all = anOptions.Flags.count("--all") > 0;
    if (out.empty())
        throw TUsageError("--out DIR is required");
    if (layers.empty() == !all)
        throw TUsageError("name the layers with --layer NAME or give --all");
    if (!affine.empty() && !targetText.empty())
        throw TUsageError("--affine and --target-cs exclude each other");
    TCoordinateReferenceDef target;
    if (!targetText.empty())
        target = ParseCoordinateSystemOption("--target-cs", targetText);

    TCommandSession session(anOptions, true);
    TGmlExportRun run(session.Helper(), session.Classifier()->FClassses);
    if (all)
        run.SelectAll();
    for (const auto& name : layers) {
        const TMetaClass* layer = run.FindLayer(name);
        if (!layer)
            throw TUsageError("no classifier layer is named \"" + name + "\"");
        run.SelectLayer(*layer);
    }

    TCoordinateReferenceDef database = DatabaseCoordinateSystem(session.DbPath());
    TTransformData affineData;
    if (!affine.empty())
        ReadTransformDataFile(affine, affineData);
    auto catalog = ProgramCatalog();
    TImpExpTransformation transformation;
    std::string targetCsName = BuildExportTransformation(targetText.empty() ? tmAffine : tmCoordinateSystem, affineData,
                                                         *catalog, database, target, transformation);
    std::filesystem::create_directories(out);

    TCommandRun command;
    {
        TTerminalProgress progress(command.Activity);
        run.Run(out, transformation, targetCsName, command.Execution);
    }
    for (const auto& line : command.Journal->Lines())
        std::cerr << line.Text << "\n";
    std::cout << "Файлов: " << run.Files().size() << "\n"
              << "Записано объектов: " << run.WrittenObjects() << "\n"
              << "Отклонено проверкой: " << run.RejectedObjects() << "\n"
              << "Не записано из-за ошибок: " << run.FailedObjects() << "\n";
    if (run.Stopped())
        return cStoppedExitCode;
    return run.Failed() || run.RejectedObjects() > 0 || run.FailedObjects() > 0 ? 1 : 0;
}

} // namespace

const char* ExportCommandUsage() { return cUsage; }

int RunExportCommand(const std::vector<std::string>& anArgs)
{
    try {
        TOptions options = ParseOptions(anArgs, {"--db", "--out", "--affine", "--target-cs", "--package", "--links"},
                                        {"--all"}, {"--layer"});
        if (options.Help) {
            std::cout << "usage: " << cUsage << "\n\n" << cHelp;
            return 0;
        }
        return Export(options);
    } catch (const TUsageError& e) {
        std::cerr << "plankat export: " << e.what() << "\nusage: " << cUsage << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "plankat: " << e.what() << "\n";
        return 1;
    }
}

} // namespace PlankatCli
