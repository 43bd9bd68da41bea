/*
 * Runs `plankat import`: ImportOptions checks the arguments, then Import builds an optional
 * coordinate transformation and opens the database for writing. It loads the classifier package,
 * with the --links table when given, and imports the GML files one after another under a terminal
 * progress display. A callback prints each file's outcome as it finishes. The log paths and the
 * exit code come from the run after it ends, or after it throws.
 */
#include "ImportCommand.h"

#include "CommandSession.h"
#include "PackageInput.h"
#include "TerminalProgress.h"
#include "TransformationInput.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/gml/TransformationSetup.h"
#include "plankat/gml/import/GmlImportRun.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/host/ZemisHostEntry.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"

#include <iostream>

namespace PlankatCli {

using namespace Plankat;

namespace {

const char* const cUsage =
    "plankat import --db FILE [--update] [--affine FILE | --source-cs \"FORMAT:PARAMS\"] [--package ZIP|FOLDER]\n"
    "               [--links FILE] FILE.gml...";
const char* const cHelp =
    "Imports the GML files one after the other: each feature becomes a map object of the layer and\n"
    "style its class code is linked to. --update updates the object of the layer that already has the\n"
    "feature's GLOBALID instead of adding one. --affine FILE applies the affine transformation of the\n"
    "file (one \"kind(value)\" item per line) to every coordinate; --source-cs \"FORMAT:PARAMS\" names the\n"
    "coordinate system of the files (\"EPSG:4326\", \"PROJ4:+proj=...\", \"WKT:...\") and converts every coordinate into\n"
    "the database's system (zemis db set-cs). --links FILE is the link table the\n"
    "database was built with (plankat build --links FILE). A file that fails is written to the error\n"
    "journal and the next one follows; Ctrl+C stops after the current feature, keeping what was\n"
    "committed (every 500 features). Journals: $XDG_DATA_HOME/ImportGml.\n"
    "Exit code: 0 done, 1 the error journal is not empty, 2 usage, 130 stopped by Ctrl+C.\n";

// The checked options of one import. Files are the positional arguments, in the order given.
struct TImportOptions {
    std::string Db, Affine, SourceCs, Package, Links;
    bool Update = false;
    std::vector<std::string> Files;
};

// Checks are made in order: the --affine/--source-cs conflict first, then the missing --db, then
// the missing GML files.
TImportOptions ImportOptions(const TCommandLine& options)
{
    TImportOptions r;
    r.Db = options.Value("--db");
    r.Affine = options.Value("--affine");
    r.SourceCs = options.Value("--source-cs");
    if (!r.Affine.empty() && !r.SourceCs.empty())
        throw EUsageError("--affine and --source-cs exclude each other");
    r.Package = options.Value("--package");
    r.Links = options.Value("--links");
    r.Update = options.Flag("--update");
    r.Files = options.Positional;
    if (r.Db.empty())
        throw EUsageError("--db FILE is required");
    if (r.Files.empty())
        throw EUsageError("name at least one GML file");
    return r;
}

int Import(const TImportOptions& anOptions)
{
    TCommonTransformation transformation;
    std::unique_ptr<TCoordinateSystemCatalog> catalog; // the transformer's systems live in it
    if (!anOptions.Affine.empty())
        transformation.Initialize(ReadAffine(anOptions.Affine), nullptr);
    if (!anOptions.SourceCs.empty()) {
        TCoordinateReferenceDef source = ParseCoordinateSystemOption("--source-cs", anOptions.SourceCs);
        catalog = ProgramCatalog();
        // Converts from the source system into the database's system. The database's system is
        // read from the --db path before the database is opened here.
        BuildImportTransformation(tmCoordinateSystem, TTransformData(), *catalog, source,
                                  DatabaseCoordinateSystem(anOptions.Db), transformation);
    }
    bool transformed = !anOptions.Affine.empty() || !anOptions.SourceCs.empty();
    TZemisAPIHelper helper;
    // Opened for writing (false), since features become map objects.
    helper.LinkWithZemis(OpenZemisDatabase(anOptions.Db, false));
    int code = 0;
    {
        TMetaObjectStorage storage(&helper);
        auto package = OpenPackage(anOptions.Package);
        LoadPackage(storage, *package);
        if (!anOptions.Links.empty())
            BindLinkTable(storage, anOptions.Links);
        TImportSettings settings;
        settings.UpdateExistsObjects = anOptions.Update;
        settings.Transformer = transformed ? &transformation : nullptr;
        TGmlImportRun run(&helper, storage.FClassifier->FClassses, settings);

        TCommandRun command;
        TTerminalProgress progress(command.Activity);
        // Clears the progress line first, so the file's outcome prints on a clean line. It prints
        // "failed", "N problem(s)" when it has problems (for example "3 problem(s)"), or
        // "imported".
        run.OnFileDone = [&](const std::string& aPath, bool aFailed, size_t aProblems) {
            progress.ClearLine();
            std::cout << aPath << ": "
                      << (aFailed ? "failed" : aProblems ? std::to_string(aProblems) + " problem(s)" : "imported") << "\n"
                      << std::flush;
        };
        // An exception from the run is reported and gives exit code 1. The log paths are still
        // printed afterwards.
        try {
            run.Run(anOptions.Files, command.Execution);
        } catch (const std::exception& e) {
            progress.ClearLine();
            std::cerr << "plankat: " << e.what() << "\n";
            code = 1;
        }
        std::cout << "log: " << run.LogFileName() << "\n";
        // A non-empty error journal gives exit code 1 and prints the journal's path.
        if (!run.ErrorText().empty()) {
            std::cout << "errors: " << run.ErrorsLogFileName() << "\n";
            code = 1;
        }
        // Ctrl+C overrides the code 1 set by errors or by a thrown run.
        if (TTerminalProgress::Interrupted())
            code = cExitStopped;
    }
    helper.LinkWithZemis(nullptr);
    return code;
}

} // namespace

const char* ImportCommandUsage() { return cUsage; }

int RunImportCommand(const std::vector<std::string>& anArgs)
{
    TCommandInfo info = CommandInfo("import", cUsage, cHelp);
    info.Options.Values = {"--db", "--affine", "--source-cs", "--package", "--links"};
    info.Options.Flags = {"--update"};
    return RunCommand(info, anArgs, [](const TCommandLine& aLine) { return Import(ImportOptions(aLine)); });
}

} // namespace PlankatCli
