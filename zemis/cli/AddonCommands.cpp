/*
 * Implements the "addon" command: register, unregister, list and run. All share one option parser,
 * and every failure, including a bad option, is thrown as Exception. Register and unregister go
 * through a TAddOnLibrary and the registry file, and a failing entry point's code is explained
 * with what the registry reports. Run opens a host over the given database, wraps it in an add-on
 * manager whose dialogs answer from a password file, PLANKAT_PASSWORD or the terminal, and runs
 * the add-ons. It exits 1 when any of them failed.
 */
#include "zemis/cli/Commands.h"

#include "zemis/cli/AddOnHost.h"

#include "zemis/addons/AddOnLibrary.h"
#include "zemis/addons/AddOnRunner.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/registry/AddOnRegistry.h"

#include "plankat/support/CommandLine.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/PasswordInput.h"

#include <filesystem>
#include <iostream>

namespace Zemis {

using namespace Plankat;

namespace {

// One parsed command line shared by all subcommands; each subcommand reads only the fields it
// needs.
struct TArgs {
    std::vector<std::string> Positional;
    std::string AppId;
    std::string Db;
    std::string PasswordFile;
    bool Inactive = false;
    // Macro and notify numbers for RunAddOns, taken from the repeatable --macro and --notify
    // options.
    TAddOnRunOptions Run;
};

// Wrong options are failures of the command (Exception), as every error of these commands.
TArgs ParseArgs(const std::vector<std::string>& anArgs)
{
    TOptionSpec spec;
    spec.Values = {"--app-id", "--db", "--password-file"};
    spec.Flags = {"--inactive"};
    spec.Repeatable = {"--macro", "--notify"};
    spec.Help = false;
    spec.RepeatsReplace = true;
    TCommandLine line;
    try {
        // Usage errors are rethrown as Exception, so the caller handles them like any other
        // failure of the command.
        line = ParseCommandLine(anArgs, spec);
    } catch (const EUsageError& e) {
        throw Exception(e.what());
    }
    TArgs r;
    r.Positional = line.Positional;
    r.AppId = line.Value("--app-id");
    r.Db = line.Value("--db");
    r.PasswordFile = line.Value("--password-file");
    r.Inactive = line.Flag("--inactive");
    for (const std::string& macro : line.List("--macro"))
        r.Run.Macros.push_back(StrToInt(macro));
    for (const std::string& notify : line.List("--notify"))
        r.Run.Notifies.push_back(StrToInt(notify));
    return r;
}

std::string AbsolutePath(const std::string& aPath)
{
    // Registry entries and library lookups use absolute, normalised paths, so the same file gives
    // the same path.
    return std::filesystem::absolute(aPath).lexically_normal().string();
}

// A failed registration entry point: the call, its result, and why the registry refused the write
// when the registry says so (the library itself can only return the code).
void ThrowIfFailed(const char* aCall, HRESULT aResult, const TRegistry& aRegistry)
{
    if (!Failed(aResult))
        return;
    std::string reason;
    // A registry that passes its own check leaves the library as the one at fault; otherwise
    // reason holds what the registry found.
    if (aRegistry.TryCheck(reason))
        reason = "the library could not write to the registry file \"" + aRegistry.FileName() + "\"";
    throw Exception(std::string(aCall) + " failed: " + HResultText(aResult) + ": " + reason);
}

int Register(const TArgs& a)
{
    if (a.Positional.size() != 1)
        throw Exception("addon register needs one library");
    std::string path = AbsolutePath(a.Positional[0]);
    // What the registry cannot hold is refused before the library is even loaded.
    std::string error;
    // Both texts are checked before the registry is touched or the library is loaded.
    if (!TryCheckRegistryText(a.AppId, "the application id", error) ||
        !TryCheckRegistryText(path, "the library path", error))
        throw Exception(error);
    TRegistry registry;
    TAddOnLibrary library(path);
    // The server is registered first, then the add-on under the application id; it is active
    // unless --inactive was given.
    ThrowIfFailed("DllRegisterServer", library.RegisterServer(), registry);
    ThrowIfFailed("VxDllRegisterAddOn", library.RegisterAddOn(a.AppId, !a.Inactive), registry);
    std::cout << "registered " << library.Path() << "\n";
    return 0;
}

int Unregister(const TArgs& a)
{
    if (a.Positional.size() != 1)
        throw Exception("addon unregister needs one library");
    TAddOnLibrary library(AbsolutePath(a.Positional[0]));
    TRegistry registry;
    // The library's add-on entries are removed before its own unregistration runs.
    RemoveAddOnsOfLibrary(registry, library.Path());
    ThrowIfFailed("DllUnregisterServer", library.UnregisterServer(), registry);
    std::cout << "unregistered " << library.Path() << "\n";
    return 0;
}

int List(const TArgs& a)
{
    TRegistry registry;
    // Prints one tab-separated line per add-on, with "-" for an entry that has no library.
    for (const TRegisteredAddOn& r : ListAddOns(registry, a.AppId))
        std::cout << r.ClsID << "\t" << r.Hint << "\t" << (r.Active ? "active" : "inactive") << "\t"
                  << (r.Library.empty() ? "-" : r.Library) << "\n";
    return 0;
}

int Run(const TArgs& a)
{
    if (a.Db.empty())
        throw Exception("addon run needs --db FILE");
    // A password file that cannot be read stops the run before anything is loaded.
    bool fromFile = !a.PasswordFile.empty();
    // Reading the file here, before the host is opened, means an unreadable file fails the run
    // with nothing loaded.
    std::string filePassword = fromFile ? ReadPasswordFile(a.PasswordFile) : std::string();
    auto host = TZemisHost::Open(a.Db);
    // The manager keeps the host alive through the property lambda's captured pointer.
    TVxPtr<TAddOnManager> manager = NewAddOnManager(host, a.Db);
    // The add-ons' dialogs: the password from the file, PLANKAT_PASSWORD or the terminal; messages
    // printed.
    manager->SetDialogs(
        [fromFile, filePassword](const std::string& aCaption, std::string& aText) {
            // When the file was given, every password dialog gets the same text from it, whatever
            // its caption.
            if (fromFile) {
                aText = filePassword;
                return true;
            }
            return ReadPassword("", aCaption + "\nПароль: ", aText);
        },
        [](const std::string& aText) { std::cout << "  message: " << aText << "\n"; });
    TRegistry registry;
    int failures = RunAddOns(registry, manager.Get(), a.Run, std::cout);
    // Any failed add-on makes the exit code 1.
    return failures == 0 ? 0 : 1;
}

} // namespace

TVxPtr<TAddOnManager> NewAddOnManager(const std::shared_ptr<TZemisHost>& aHost, const std::string& aDbFile)
{
    // Database properties are read through the host; aDbFile is passed to the manager as given.
    return TVxPtr<TAddOnManager>::Attach(TAddOnManager::New(
        aHost->Application(),
        [aHost](const std::string& aName, std::string& aBytes) { return aHost->GetDatabaseProperty(aName, aBytes); }, aDbFile));
}

int RunAddonCommand(const std::vector<std::string>& anArgs)
{
    if (anArgs.empty())
        throw Exception("addon needs a command: register, unregister, list or run");
    std::string cmd = anArgs[0];
    // Options are parsed before dispatch, so a bad option fails even when the command name is
    // unknown.
    TArgs a = ParseArgs(std::vector<std::string>(anArgs.begin() + 1, anArgs.end()));
    if (cmd == "register")
        return Register(a);
    if (cmd == "unregister")
        return Unregister(a);
    if (cmd == "list")
        return List(a);
    if (cmd == "run")
        return Run(a);
    throw Exception("unknown addon command " + cmd);
}

} // namespace Zemis
