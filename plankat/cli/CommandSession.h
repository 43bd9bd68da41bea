#pragma once
// What the commands of the tool share: how a command reports, the database with the classifier
// bound to it, and the run's progress, journal and execution.

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/CommandLine.h"

#include <memory>
#include <string>

namespace PlankatCli {

// The command "plankat <aName>": usage errors read "plankat <aName>: <message>" followed by
// "usage: <aUsage>"; "--help" prints the usage and aHelp; failures read "plankat: <message>", exit 1.
Plankat::TCommandInfo CommandInfo(const std::string& aName, const std::string& aUsage, const std::string& aHelp);

// The database of "--db" and the classifier of "--package" bound to it, with the link table of
// "--links" when given. No "--db" or a positional argument raises EUsageError.
class TCommandSession {
public:
    TCommandSession(const Plankat::TCommandLine& anOptions, bool aReadOnly);
    ~TCommandSession();
    TCommandSession(const TCommandSession&) = delete;
    TCommandSession& operator=(const TCommandSession&) = delete;

    Plankat::TZemisAPIHelper* Helper() { return &FHelper; }
    Plankat::TClassifier* Classifier() { return FStorage->FClassifier.get(); }
    const std::string& DbPath() const { return FDbPath; }

private:
    std::string FDbPath;
    Plankat::TZemisAPIHelper FHelper;
    std::unique_ptr<Plankat::TMetaObjectStorage> FStorage;
};

// A run's activity, journal (without a line limit) and execution, as a dialog holds them.
struct TCommandRun {
    std::shared_ptr<Plankat::TProgressLabelTaskActivity> Activity = std::make_shared<Plankat::TProgressLabelTaskActivity>();
    std::shared_ptr<Plankat::TLinesLog> Journal = std::make_shared<Plankat::TLinesLog>();
    Plankat::TTaskExecution Execution{{Activity}, {Journal}};
    TCommandRun();
};

} // namespace PlankatCli
