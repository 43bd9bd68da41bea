/*
 * Writes a coordinate system into the database's configuration property after several checks, and
 * describes the stored system for "zemis db info". RunDbSetCs declares the options and hands the
 * parsed line to SetCs through RunCommand. SetCs checks the words, the optional box, and the
 * definition text before it opens the database. It then asks the catalog whether the system is
 * accepted and whether the stored configuration can be read. Only after that does it merge the
 * system into the stored bytes and write them back. --force turns the last two refusals into
 * warnings. DescribeDatabaseCoordinateSystem rereads the property, so its lines show what is
 * actually stored.
 */
#include "zemis/cli/DbSetCsCommand.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/DllCoordinateSystemProvider.h"
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "plankat/support/CommandLine.h"
#include "plankat/support/Exceptions.h"
#include "zemis/app/ZemisHost.h"

#include <iostream>
#include <stdexcept>

namespace Zemis {

using namespace Plankat;

namespace {

// Added only to the two refusals that --force can override.
const char* cForceHint = "\nЧтобы всё же записать систему координат, повторите команду с --force";

// Four numbers, "." or "," as decimal separator; throws std::invalid_argument otherwise.
void ParseBoundingBox(const std::string& aText, TCoordinateReferenceDef& aDef)
{
    TBoxNumbers box;
    // The two parse failures give different messages, and both throw std::invalid_argument. Only a
    // box that parsed is stored in the definition.
    switch (ParseBoxText(aText, box)) {
    case TBoxTextResult::NotFourWords:
        throw std::invalid_argument("--bbox needs four numbers: \"X1 Y1 X2 Y2\"");
    case TBoxTextResult::NotNumbers:
        throw std::invalid_argument("--bbox: \"" + aText + "\" is not four numbers");
    case TBoxTextResult::Parsed:
        aDef.TryParseBbox(aText);
        break;
    }
}

// The catalog's reason for refusing the system ("" when it accepts it): the host's own formats and
// those of the GDAL library in the program's folder.
std::string CatalogRefusal(const TCoordinateReferenceDef& aDef)
{
    // TryCreate can return null; the code tests for that below. The pointer is passed to the
    // catalog as it is, and a refusal then gets a note on where the library was looked for.
    auto gdal = TGDALCoordinateSystemProvider::TryCreate("GDAL");
    try {
        TCoordinateSystemCatalog catalog({gdal});
        catalog.Initialize();
        catalog.TestCoordinateSystem(aDef);
        // An empty string means the system was accepted; SetCs tests only for emptiness.
        return "";
    } catch (const Plankat::Exception& e) {
        std::string reason = e.what();
        if (!gdal)
            reason += "\n(библиотека " + std::string(TGDALCoordinateSystemProvider::LibraryFileName) + " не найдена в папке " +
                      TGDALCoordinateSystemProvider::ModuleFolder() + "/GDAL)";
        return reason;
    }
}

const char* const cUsage =
    "usage: zemis db set-cs FILE --caption TEXT --format FORMAT --params TEXT [--bbox \"X1 Y1 X2 Y2\"] [--switch-xy] "
    "[--force]\n";

int SetCs(const TCommandLine& aLine)
{
    // Only one positional word, the file, is allowed.
    if (aLine.Positional.size() > 1)
        throw EUsageError("unknown argument \"" + aLine.Positional[1] + "\"");
    const std::string file = aLine.Positional.empty() ? std::string() : aLine.Positional[0];
    const std::string box = aLine.Value("--bbox");
    const bool force = aLine.Flag("--force");
    TCoordinateReferenceDef def;
    def.Caption = aLine.Value("--caption");
    def.Format = aLine.Value("--format");
    def.Parameters = aLine.Value("--params");
    def.SwitchXY = aLine.Flag("--switch-xy");
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; };
    // --caption must be present but may be empty, while --format and --params must each contain a
    // non-whitespace character. For example, --format " " fails. An empty message prints just the
    // usage.
    if (file.empty() || !aLine.Values.count("--caption") || blank(def.Format) || blank(def.Parameters))
        throw EUsageError(""); // the usage alone
    if (!box.empty())
        ParseBoundingBox(box, def); // refuse a bad box before the database is touched

    std::string error;
    // The definition text is checked before the database is opened, so bad text never touches the
    // file.
    if (!TryCheckCoordinateReferenceText(def, error))
        throw Exception(error);
    // Opened for writing, because the property is set below.
    auto host = TZemisHost::Open(file);
    if (std::string refusal = CatalogRefusal(def); !refusal.empty()) {
        if (!force)
            throw ECoordinateSystemError(refusal + cForceHint);
        std::cerr << "Внимание: система координат записывается без проверки: " << refusal << "\n";
    }
    std::string existing;
    // The stored bytes are first loaded only to test that they can be read. The write below starts
    // from the same bytes, so the configuration's other parameters are kept.
    host->GetDatabaseProperty(cDatabaseConfigurationProperty, existing);
    if (TGisDatabaseConfiguration stored; !stored.TryLoadFromBytes(existing, error)) {
        std::string problem = "Сохранённая конфигурация базы данных не читается (" + error +
                              "); её остальные параметры будут потеряны";
        if (!force)
            throw Exception(problem + cForceHint);
        std::cerr << "Внимание: " << problem << ", конфигурация создаётся заново\n";
        // Emptied so that TryWriteCoordinateReference builds a new configuration instead of
        // merging into bytes that cannot be read.
        existing.clear();
    }
    std::string configuration;
    if (!TryWriteCoordinateReference(existing, def, configuration, error))
        throw Exception(error);
    host->SetDatabaseProperty(cDatabaseConfigurationProperty, configuration);
    // The description rereads the property just written, so it shows the stored result rather than
    // the input.
    for (const std::string& line : DescribeDatabaseCoordinateSystem(*host))
        std::cout << line << "\n";
    return 0;
}

} // namespace

// A leading "set-cs" is dropped, so the words forwarded by RunDbCommand and a full word list both
// work.
int RunDbSetCs(const std::vector<std::string>& anArgs)
{
    std::vector<std::string> args = anArgs;
    if (!args.empty() && args[0] == "set-cs")
        args.erase(args.begin());
    TCommandInfo info;
    info.Name = "zemis db set-cs";
    info.Usage = cUsage;
    info.Options.Values = {"--caption", "--format", "--params", "--bbox"};
    info.Options.Flags = {"--switch-xy", "--force"};
    info.Options.Help = false;
    info.Options.RepeatsReplace = true;
    info.Options.NeedsValue = "%s needs a value";
    info.Options.Unknown = "unknown argument \"%s\"";
    return RunCommand(info, args, SetCs);
}

// Without the property, the list has only the local-system line. An unreadable configuration adds
// the reason after that line. A stored system gives four lines instead.
std::vector<std::string> DescribeDatabaseCoordinateSystem(TZemisHost& aHost)
{
    std::vector<std::string> lines = {"Система координат: <Локальная система координат>"};
    std::string bytes, error;
    if (!aHost.GetDatabaseProperty(cDatabaseConfigurationProperty, bytes))
        return lines;
    TGisDatabaseConfiguration configuration;
    if (!configuration.TryLoadFromBytes(bytes, error)) {
        lines.push_back("Конфигурация базы данных не читается: " + error);
        return lines;
    }
    const TCoordinateReferenceDef& def = configuration.CoordinateReference().Def();
    // A definition that is null but has a caption is still shown with the four lines.
    if (def.IsNull() && def.Caption.empty())
        return lines;
    return {"Система координат: " + def.Caption, "Параметры: " + def.ToDebugString(),
            "Область определения: " + (def.FBoundingBoxValid ? def.FBoundingBox.ToString() : std::string("не определена")),
            std::string("Координаты X и Y поменяны местами: ") + (def.SwitchXY ? "Да" : "Нет")};
}

} // namespace Zemis
