/*
 * Holds the pieces shared by the tool's commands. It builds a command description from its name,
 * usage and help, and opens a database session whose classifier package and optional link table
 * are bound to it. It also sets up a run's activity, journal and execution.
 */
#include "CommandSession.h"

#include "PackageInput.h"

#include "plankat/host/ZemisHostEntry.h"

#include <limits>

namespace PlankatCli {

using namespace Plankat;

TCommandInfo CommandInfo(const std::string& aName, const std::string& aUsage, const std::string& aHelp)
{
    TCommandInfo r;
    // Name and Program are the prefixes of the usage and failure messages described for
    // CommandInfo.
    r.Name = "plankat " + aName;
    r.Usage = "usage: " + aUsage + "\n";
    r.Help = "usage: " + aUsage + "\n\n" + aHelp;
    r.Program = "plankat";
    return r;
}

TCommandSession::TCommandSession(const TCommandLine& anOptions, bool aReadOnly)
{
    FDbPath = anOptions.Value("--db");
    if (FDbPath.empty())
        throw EUsageError("--db FILE is required");
    if (!anOptions.Positional.empty())
        throw EUsageError("unexpected argument " + anOptions.Positional[0]);
    // Arguments are checked before the database is opened. The helper is linked before the storage
    // is created, and the package is loaded before --links replaces its table.
    FHelper.LinkWithZemis(OpenZemisDatabase(FDbPath, aReadOnly));
    FStorage = std::make_unique<TMetaObjectStorage>(&FHelper);
    auto package = OpenPackage(anOptions.Value("--package"));
    LoadPackage(*FStorage, *package);
    std::string links = anOptions.Value("--links");
    if (!links.empty())
        BindLinkTable(*FStorage, links);
}

// The storage goes first, while the helper is still linked to the database.
TCommandSession::~TCommandSession()
{
    FStorage.reset();
    FHelper.LinkWithZemis(nullptr);
}

TCommandRun::TCommandRun()
{
    // Raises the journal's line limit to nearly the largest int, so a long run keeps all of its
    // journal lines.
    Journal->FMaxLogLineCount = std::numeric_limits<int>::max() - 1;
    Execution.FOptions = teoGenerateExceptionOnTerminate;
}

} // namespace PlankatCli
