#pragma once
// What the database commands of the tool share: the database with the classifier bound to it, the
// run's progress, journal and execution, and reading an affine transformation file.
#include "CliOptions.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/processing/TaskExecution.h"

#include <memory>
#include <string>

namespace PlankatCli {

// The database of "--db" and the classifier of "--package" bound to it, with the link table of
// "--links" when given. No "--db" or a positional argument raises TUsageError.
class TCommandSession {
public:
    TCommandSession(const TOptions& anOptions, bool aReadOnly);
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
