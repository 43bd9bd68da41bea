/*
 * Wraps the run's activities in one TTaskActivityGroup and its journals in one TLogGroup, so each
 * call reaches all of them. Each progress call except completion first checks for a stop, then
 * forwards, then, with teoActivityToLog, copies a non-empty caption to the journals as
 * information.
 */
#include "plankat/processing/TaskExecution.h"

#include "plankat/support/Exceptions.h"

namespace Plankat {

TTaskExecution::TTaskExecution(std::vector<TTaskActivityPtr> anActivities, std::vector<TLogPtr> aLogs)
    : FActivity(std::make_shared<TTaskActivityGroup>(std::move(anActivities))),
      FLog(std::make_shared<TLogGroup>(std::move(aLogs)))
{
}

void TTaskExecution::CheckTerminated()
{
    // Without teoGenerateExceptionOnTerminate a stop raises nothing, and the caller has to poll
    // Terminated itself.
    if ((FOptions & teoGenerateExceptionOnTerminate) && FActivity->Terminated())
        throw EExecutionTerminated("Процесс остановлен");
}

void TTaskExecution::OperationStarted(const std::string& aCaption, int anIterationCount)
{
    // The check comes before forwarding, so a stopped run never opens the level. A TTaskOperation
    // whose constructor throws here leaves no start for its destructor, which never runs, to
    // complete.
    CheckTerminated();
    FActivity->OperationStarted(aCaption, anIterationCount);
    if ((FOptions & teoActivityToLog) && !aCaption.empty())
        LogInformation(aCaption);
}

void TTaskExecution::OperationStarted(const std::string& aCaptionFormat, const std::vector<FmtArg>& anArgs,
                                      int anIterationCount)
{
    // The caption is formatted before the stop check, so a format error is raised even for a
    // stopped run.
    OperationStarted(Format(aCaptionFormat, anArgs), anIterationCount);
}

// The activities see an iteration with an empty caption, and nothing is logged.
void TTaskExecution::OperationIterate() { OperationIterate(std::string()); }

void TTaskExecution::OperationIterate(const std::string& aCaption)
{
    CheckTerminated();
    FActivity->OperationIterate(aCaption);
    if ((FOptions & teoActivityToLog) && !aCaption.empty())
        LogInformation(aCaption);
}

void TTaskExecution::OperationIterate(const std::string& aCaptionFormat, const std::vector<FmtArg>& anArgs)
{
    OperationIterate(Format(aCaptionFormat, anArgs));
}

void TTaskExecution::UpdateCaption(const std::string& aCaption)
{
    CheckTerminated();
    FActivity->UpdateCaption(aCaption);
}

void TTaskExecution::UpdateCaption(const std::string& aCaptionFormat, const std::vector<FmtArg>& anArgs)
{
    UpdateCaption(Format(aCaptionFormat, anArgs));
}

void TTaskExecution::OperationRunning()
{
    CheckTerminated();
    FActivity->OperationRunning();
}

// There is no stop check here, so completions during the unwinding of EExecutionTerminated still
// close their levels.
void TTaskExecution::OperationCompleted() { FActivity->OperationCompleted(); }

bool TTaskExecution::Terminated() { return FActivity->Terminated(); }

void TTaskExecution::LogInformation(const std::string& aMessage) { FLog->WriteInfo(aMessage); }
void TTaskExecution::LogInformation(const std::string& aFormat, const std::vector<FmtArg>& anArgs)
{
    FLog->WriteInfo(aFormat, anArgs);
}
void TTaskExecution::LogWarning(const std::string& aMessage) { FLog->WriteWarning(aMessage); }
void TTaskExecution::LogWarning(const std::string& aFormat, const std::vector<FmtArg>& anArgs)
{
    FLog->WriteWarning(aFormat, anArgs);
}
void TTaskExecution::LogWarning(const std::exception& E) { FLog->WriteWarning(E.what()); }
void TTaskExecution::LogError(const std::string& aMessage) { FLog->WriteError(aMessage); }
void TTaskExecution::LogError(const std::string& aFormat, const std::vector<FmtArg>& anArgs)
{
    FLog->WriteError(aFormat, anArgs);
}
void TTaskExecution::LogError(const std::exception& E) { FLog->WriteError(E.what()); }

} // namespace Plankat
