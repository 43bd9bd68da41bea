#include "CommandSession.h"

#include "PackageInput.h"

#include "plankat/host/ZemisHostEntry.h"

#include <limits>

namespace PlankatCli {

using namespace Plankat;

TCommandSession::TCommandSession(const TOptions& anOptions, bool aReadOnly)
{
    FDbPath = Value(anOptions, "--db");
    if (FDbPath.empty())
        throw TUsageError("--db FILE is required");
    if (!anOptions.Positional.empty())
        throw TUsageError("unexpected argument " + anOptions.Positional[0]);
    FHelper.LinkWithZemis(OpenZemisDatabase(FDbPath, aReadOnly));
    FStorage = std::make_unique<TMetaObjectStorage>(&FHelper);
    auto package = OpenPackage(Value(anOptions, "--package"));
    LoadPackage(*FStorage, *package);
    std::string links = Value(anOptions, "--links");
    if (!links.empty())
        BindLinkTable(*FStorage, links);
}

TCommandSession::~TCommandSession()
{
    FStorage.reset();
    FHelper.LinkWithZemis(nullptr);
}

TCommandRun::TCommandRun()
{
    Journal->FMaxLogLineCount = std::numeric_limits<int>::max() - 1;
    Execution.FOptions = teoGenerateExceptionOnTerminate;
}

} // namespace PlankatCli
