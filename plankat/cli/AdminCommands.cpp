/*
 * Runs the administrator commands of the `plankat` tool: build, remove, save-links, load-images
 * and set-password. A static table maps each command name to its usage line, help text and value
 * options. RunAdminCommand turns a table entry into a command description and passes parsing to
 * RunCommand. The callback sends set-password to SetPassword, which stores a new password without
 * opening a database. Every other command goes to RunDbCommand, which builds a TSession (database,
 * package, optional link table, password query), calls the matching add-on command and prints its
 * message.
 */
#include "AdminCommands.h"

#include "CommandSession.h"
#include "PackageInput.h"

#include "plankat/addon/AdminPassword.h"
#include "plankat/addon/PlankatCommands.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/host/ZemisHostEntry.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/PasswordInput.h"
#include "plankat/support/Text.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

namespace PlankatCli {

using namespace Plankat;

namespace {

// Usage heads the help text and the usage listing, and Help is shown with cPasswordHelp appended.
// Options become the command's value options; no admin command declares flags.
struct TAdminCommand {
    const char* Usage;
    const char* Help;
    std::vector<std::string> Options; // each takes one value
};

// Built once, on the first call, and shared by IsAdminCommand, AdminCommandsUsage and
// RunAdminCommand. std::map sorts its keys by name, so the usage listing walks its own fixed order
// instead.
const std::map<std::string, TAdminCommand>& CommandInfos()
{
    static const std::map<std::string, TAdminCommand> infos = {
        {"build",
         {"plankat build --db FILE [--package ZIP|FOLDER] [--links FILE] [--password-file F]",
          "Builds or updates the classifier in the host database: maps, layers, styles, semantic tables\n"
          "and reference books. Needs the build password and the database administration right.\n",
          {"--db", "--package", "--links", "--password-file"}}},
        {"remove",
         {"plankat remove --db FILE [--package ZIP|FOLDER] [--links FILE] [--password-file F]",
          "Removes every map of the active area and every reference book from the host database,\n"
          "whoever made them. Needs the build password and the database administration right.\n",
          {"--db", "--package", "--links", "--password-file"}}},
        {"save-links",
         {"plankat save-links --db FILE --out FILE [--package ZIP|FOLDER] [--links FILE] [--password-file F]",
          "Writes the link table, as bound to the host database, to the file (replaced as a whole).\n"
          "Needs the maintenance password and the database administration right.\n",
          {"--db", "--out", "--package", "--links", "--password-file"}}},
        {"load-images",
         {"plankat load-images --db FILE [--symbols FILE] [--package ZIP|FOLDER] [--links FILE] [--password-file F]",
          "Writes the symbol painters of point classes from the symbol-list file (default: СТИЛИ_ПЛАНКАТ.xml\n"
          "beside libplankat.so). Needs the maintenance password and the database administration right.\n",
          {"--db", "--symbols", "--package", "--links", "--password-file"}}},
        {"set-password",
         {"plankat set-password build|maintenance [--password-file F]",
          "Replaces the build or maintenance password: its SHA-256 digest is written to the registry\n"
          "(key \\Software\\Kelvo\\GIS\\Plankat). Asked twice on the terminal unless given by a file or\n"
          "PLANKAT_PASSWORD.\n",
          {"--password-file"}}},
    };
    return infos;
}

// Appended to the help of every admin command, including set-password.
const char* const cPasswordHelp =
    "The password is the first line of --password-file F, else $PLANKAT_PASSWORD, else asked on the\n"
    "terminal without echo. The package defaults to the one built into the module. --links FILE is the\n"
    "link table of this database, read instead of the package's own; build reads it when it exists and\n"
    "writes the rebuilt table back to it, so that the next build updates this one's maps.\n"
    "Exit code: 0 done, 1 refused or failed, 2 usage.\n";

// The symbol-list file installed beside the module's library: <prefix>/lib next to <prefix>/bin.
std::string DefaultSymbolList()
{
    // If the link can't be read, ec is set and exe stays empty, so the result becomes the relative
    // path "lib/<name>". Otherwise, an executable at /opt/x/bin/plankat gives /opt/x/lib/<name>.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "lib" / cSymbolListFileName).string();
}

// The database, the loaded classifier bound to it, the builder and the password check, as the add-on
// has them once started.
class TSession {
public:
    // aLinks, when named, replaces the package's link table; aLinksMayBeMissing lets a missing file
    // mean an empty table.
    TSession(const std::string& aDb, const std::string& aPackage, const std::string& aLinks, bool aLinksMayBeMissing,
             const std::string& aPasswordFile)
    {
        // The database is opened for writing (false), and it is linked before the storage and
        // builder are created, because both take the helper's address. The package is loaded
        // before the link table is bound, so a named link file replaces the package's own table.
        FHelper.LinkWithZemis(OpenZemisDatabase(aDb, false));
        FStorage = std::make_unique<TMetaObjectStorage>(&FHelper);
        FBuilder = std::make_unique<TZemisClassifierBuilder>(&FHelper);
        auto package = OpenPackage(aPackage);
        LoadPackage(*FStorage, *package);
        // For build (aLinksMayBeMissing true), a link file that doesn't exist yet is skipped, and
        // the table from the package stays. For the other commands, a named file is always loaded.
        if (!aLinks.empty() && (!aLinksMayBeMissing || std::filesystem::exists(aLinks)))
            BindLinkTable(*FStorage, aLinks);
        // The query captures the file path by value. It lets TAdminPassword ask for a password,
        // with its caption above the prompt, through ReadPassword's file, environment and terminal
        // order.
        FPassword.SetQuery([aPasswordFile](const std::string& aCaption, std::string& aText) {
            return ReadPassword(aPasswordFile, aCaption + "\nПароль: ", aText);
        });
        // Created last, because it holds the helper, storage, builder and password that were set
        // up above.
        FCommands = std::make_unique<TPlankatCommands>(FHelper, *FStorage, *FBuilder, FPassword);
    }
    // Releases the members in reverse order of creation, all before the helper is unlinked. This
    // way nothing that holds the helper outlives its link to the database.
    ~TSession()
    {
        FCommands.reset();
        FBuilder.reset();
        FStorage.reset();
        FHelper.LinkWithZemis(nullptr);
    }
    TPlankatCommands& Commands() { return *FCommands; }
    TMetaObjectStorage& Storage() { return *FStorage; }

private:
    // Declared first, so it is constructed before the members that point to it and destroyed after
    // them.
    TZemisAPIHelper FHelper;
    std::unique_ptr<TMetaObjectStorage> FStorage;
    std::unique_ptr<TZemisClassifierBuilder> FBuilder;
    TAdminPassword FPassword;
    std::unique_ptr<TPlankatCommands> FCommands;
};

// All failures and refusals leave by exceptions; reaching the end always returns 0.
int RunDbCommand(const std::string& aName, const TCommandLine& anOptions)
{
    if (!anOptions.Positional.empty())
        throw EUsageError("unexpected argument " + anOptions.Positional[0]);
    std::string db = anOptions.Value("--db");
    if (db.empty())
        throw EUsageError("--db FILE is required");
    std::string out = anOptions.Value("--out");
    // Only save-links requires --out. The other commands don't list it as an option, so for them
    // Value gives "".
    if (aName == "save-links" && out.empty())
        throw EUsageError("--out FILE is required");
    std::string links = anOptions.Value("--links");
    bool build = aName == "build";
    TSession session(db, anOptions.Value("--package"), links, build, anOptions.Value("--password-file"));
    // Stays empty for save-links, so that command prints nothing.
    std::string message;
    if (build) {
        // After the build, the storage's link table is written back to the --links file, when one
        // was named.
        message = session.Commands().BuildClassifier();
        // The table the build has just rewritten, for the next run on this database.
        if (!links.empty())
            session.Storage().FClassifierMap->SaveToFile(links);
    }
    else if (aName == "remove")
        message = session.Commands().RemoveClassifier();
    else if (aName == "save-links")
        session.Commands().SaveLinks(out);
    else {
        std::string symbols = anOptions.Value("--symbols");
        // Without --symbols, the list is taken from the module's install location.
        message = session.Commands().LoadImages(symbols.empty() ? DefaultSymbolList() : symbols);
    }
    if (!message.empty())
        std::cout << message << "\n";
    return 0;
}

// Requires exactly one positional argument. For example, "set-password build" gives apkBuild,
// while no argument, two arguments or "set-password other" raise EUsageError.
TAdminPasswordKind PasswordKind(const TCommandLine& anOptions)
{
    if (anOptions.Positional.size() != 1)
        throw EUsageError("say which password: build or maintenance");
    if (anOptions.Positional[0] == "build")
        return TAdminPasswordKind::apkBuild;
    if (anOptions.Positional[0] == "maintenance")
        return TAdminPasswordKind::apkMaintenance;
    throw EUsageError("unknown password " + anOptions.Positional[0] + " (build or maintenance)");
}

// Needs no database session. It reads the new password, confirms it only when it came from the
// terminal, and then stores it.
int SetPassword(const TCommandLine& anOptions)
{
    TAdminPasswordKind kind = PasswordKind(anOptions);
    std::string file = anOptions.Value("--password-file");
    std::string password;
    TPasswordOrigin origin;
    // origin reports where the password came from (file, environment or terminal). A failed read
    // aborts the command before anything is stored.
    if (!ReadPassword(file, "Новый пароль: ", password, &origin))
        throw EPlankatAddonException("Пароль не введен. Операция отменена");
    // A typing error on a terminal is caught by asking again.
    if (origin == TPasswordOrigin::poTerminal) {
        std::string again;
        // A failed second read and a different second entry both abort, leaving the stored
        // password unchanged.
        if (!ReadPasswordFromTerminal("Повторите пароль: ", again) || again != password)
            throw EPlankatAddonException("Пароли не совпадают. Операция отменена");
    }
    // A fresh TAdminPassword without a query is enough here, because setting a password asks for
    // nothing.
    TAdminPassword().SetPassword(kind, password);
    std::cout << "Пароль администратора модуля изменен\n";
    return 0;
}

} // namespace

// Accepts exactly the keys of the command table.
bool IsAdminCommand(const std::string& aName) { return CommandInfos().count(aName) != 0; }

const char* AdminCommandsUsage()
{
    // Built on the first call and kept in a static string, so the returned pointer stays valid for
    // the rest of the run.
    static const std::string usage = [] {
        std::string r;
        for (const char* name : {"build", "remove", "save-links", "load-images", "set-password"})
            r += std::string("  ") + CommandInfos().at(name).Usage + "\n";
        return r;
    }();
    return usage.c_str();
}

int RunAdminCommand(const std::string& aName, const std::vector<std::string>& anArgs)
{
    // aName must be a key of the table (see IsAdminCommand); otherwise at throws
    // std::out_of_range.
    const TAdminCommand& command = CommandInfos().at(aName);
    TCommandInfo info = CommandInfo(aName, command.Usage, std::string(command.Help) + cPasswordHelp);
    info.Options.Values = command.Options;
    return RunCommand(info, anArgs, [&aName](const TCommandLine& aLine) {
        return aName == "set-password" ? SetPassword(aLine) : RunDbCommand(aName, aLine);
    });
}

} // namespace PlankatCli
