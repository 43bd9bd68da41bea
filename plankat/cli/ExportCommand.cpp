/*
 * Runs `plankat export`: it checks the options, opens the database read-only with its classifier,
 * and selects either every layer or the named ones. The export transformation is built from
 * --affine or --target-cs against the database's coordinate system. The GML export then runs under
 * a terminal progress display, and afterwards the journal goes to standard error and the totals to
 * standard output. The exit code comes from the run's state.
 */
#include "ExportCommand.h"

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

int Export(const TCommandLine& anOptions)
{
    std::string out = anOptions.Value("--out");
    std::string affine = anOptions.Value("--affine");
    std::string targetText = anOptions.Value("--target-cs");
    const std::vector<std::string>& layers = anOptions.List("--layer");
    bool all = anOptions.Flag("--all");
    if (out.empty())
        throw EUsageError("--out DIR is required");
    // Exactly one of --layer and --all must be given. With neither, true == true raises the error.
    // With both, false == false raises it too.
    if (layers.empty() == !all)
        throw EUsageError("name the layers with --layer NAME or give --all");
    if (!affine.empty() && !targetText.empty())
        throw EUsageError("--affine and --target-cs exclude each other");
    // Parsed before the database is opened, so a malformed --target-cs fails as a usage error
    // without touching the database.
    TCoordinateReferenceDef target;
    if (!targetText.empty())
        target = ParseCoordinateSystemOption("--target-cs", targetText);

    // Opened read-only (true), since export only reads map objects.
    TCommandSession session(anOptions, true);
    TGmlExportRun run(session.Helper(), session.Classifier()->FClassses);
    if (all)
        run.SelectAll();
    for (const auto& name : layers) {
        // Accepts a layer's caption or its feature type name. An unknown name is reported as a
        // usage error, even after the session is open.
        const TMetaClass* layer = run.FindLayer(name);
        if (!layer)
            throw EUsageError("no classifier layer is named \"" + name + "\"");
        run.SelectLayer(*layer);
    }

    TCoordinateReferenceDef database = DatabaseCoordinateSystem(session.DbPath());
    TTransformData affineData;
    if (!affine.empty())
        ReadTransformDataFile(affine, affineData);
    auto catalog = ProgramCatalog();
    TImpExpTransformation transformation;
    // Without --target-cs, the affine mode is used: affineData is empty when no --affine was
    // given, and the coordinates are labelled with the database's system. With --target-cs,
    // coordinates are converted from the database's system into the target. The returned name
    // labels the written files.
    std::string targetCsName = BuildExportTransformation(targetText.empty() ? tmAffine : tmCoordinateSystem, affineData,
                                                         *catalog, database, target, transformation);
    // Creates DIR and any missing parents. std::filesystem throws if this fails.
    std::filesystem::create_directories(out);

    TCommandRun command;
    {
        // The progress display lives only for the run, so it has ended before the journal and
        // totals are printed.
        TTerminalProgress progress(command.Activity);
        run.Run(out, transformation, targetCsName, command.Execution);
    }
    for (const auto& line : command.Journal->Lines())
        std::cerr << line.Text << "\n";
    std::cout << "Файлов: " << run.Files().size() << "\n"
              << "Записано объектов: " << run.WrittenObjects() << "\n"
              << "Отклонено проверкой: " << run.RejectedObjects() << "\n"
              << "Не записано из-за ошибок: " << run.FailedObjects() << "\n";
    // A stop by Ctrl+C takes precedence over rejected or failed objects.
    if (run.Stopped())
        return cExitStopped;
    // For example, 10 objects written and 1 rejected gives cExitFailed. A clean run with no
    // rejections or failures gives cExitDone.
    return run.Failed() || run.RejectedObjects() > 0 || run.FailedObjects() > 0 ? cExitFailed : cExitDone;
}

} // namespace

const char* ExportCommandUsage() { return cUsage; }

int RunExportCommand(const std::vector<std::string>& anArgs)
{
    TCommandInfo info = CommandInfo("export", cUsage, cHelp);
    info.Options.Values = {"--db", "--out", "--affine", "--target-cs", "--package", "--links"};
    info.Options.Flags = {"--all"};
    info.Options.Repeatable = {"--layer"};
    return RunCommand(info, anArgs, Export);
}

} // namespace PlankatCli
