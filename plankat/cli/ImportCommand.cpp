#include "ImportCommand.h"

#include "CliOptions.h"
#include "PackageInput.h"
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

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <optional>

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

std::atomic<bool> gStop{false};

extern "C" void RequestStop(int) { gStop = true; }

// As the other long commands of the tool: stopped by Ctrl+C.
constexpr int cStoppedExitCode = 130;

struct TImportOptions {
    std::string Db, Affine, SourceCs, Package, Links;
    bool Update = false;
    bool Help = false;
    std::vector<std::string> Files;
};

TImportOptions ParseImportOptions(const std::vector<std::string>& anArgs)
{
    TOptions options = ParseOptions(anArgs, {"--db", "--affine", "--source-cs", "--package", "--links"}, {"--update"});
    TImportOptions r;
    r.Help = options.Help;
    r.Db = Value(options, "--db");
    r.Affine = Value(options, "--affine");
    r.SourceCs = Value(options, "--source-cs");
    if (!r.Affine.empty() && !r.SourceCs.empty())
        throw TUsageError("--affine and --source-cs exclude each other");
    r.Package = Value(options, "--package");
    r.Links = Value(options, "--links");
    r.Update = options.Flags.count("--update") > 0;
    r.Files = options.Positional;
    if (!r.Help && r.Db.empty())
        throw TUsageError("--db FILE is required");
    if (!r.Help && r.Files.empty())
        throw TUsageError("name at least one GML file");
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
        BuildImportTransformation(tmCoordinateSystem, TTransformData(), *catalog, source,
                                  DatabaseCoordinateSystem(anOptions.Db), transformation);
    }
    bool transformed = !anOptions.Affine.empty() || !anOptions.SourceCs.empty();
    TZemisAPIHelper helper;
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

        bool terminal = ::isatty(STDERR_FILENO);
        size_t features = 0;
        std::string current;
        run.OnFileStarted = [&](size_t anIndex, const std::string& aPath) {
            features = 0;
            current = "[" + std::to_string(anIndex + 1) + "/" + std::to_string(anOptions.Files.size()) + "] " + aPath;
        };
        run.OnFeature = [&] {
            if (gStop)
                throw EAbort("stopped");
            if (terminal && ++features % 1000 == 0)
                std::cerr << "\r" << current << ": " << features << std::flush;
        };
        run.OnFileDone = [&](const std::string& aPath, bool aFailed, size_t aProblems) {
            if (terminal)
                std::cerr << "\r\033[K" << std::flush;
            std::cout << aPath << ": "
                      << (aFailed ? "failed" : aProblems ? std::to_string(aProblems) + " problem(s)" : "imported") << "\n"
                      << std::flush;
        };
        run.StopRequested = [] { return gStop.load(); };
        auto previous = std::signal(SIGINT, RequestStop);
        try {
            run.Run(anOptions.Files);
        } catch (const std::exception& e) {
            std::cerr << "plankat: " << e.what() << "\n";
            code = 1;
        }
        std::signal(SIGINT, previous);
        std::cout << "log: " << run.LogFileName() << "\n";
        if (!run.ErrorText().empty()) {
            std::cout << "errors: " << run.ErrorsLogFileName() << "\n";
            code = 1;
        }
        if (gStop)
            code = cStoppedExitCode;
    }
    helper.LinkWithZemis(nullptr);
    return code;
}

} // namespace

const char* ImportCommandUsage() { return cUsage; }

int RunImportCommand(const std::vector<std::string>& anArgs)
{
    try {
        TImportOptions options = ParseImportOptions(anArgs);
        if (options.Help) {
            std::cout << "usage: " << cUsage << "\n\n" << cHelp;
            return 0;
        }
        return Import(options);
    } catch (const TUsageError& e) {
        std::cerr << "plankat import: " << e.what() << "\nusage: " << cUsage << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "plankat: " << e.what() << "\n";
        return 1;
    }
}

} // namespace PlankatCli
