#pragma once
// One run of a long operation: forwards progress to its activities and messages to its journals,
// and turns a stop request into EExecutionTerminated at the next progress call.
#include "plankat/processing/Log.h"
#include "plankat/processing/TaskActivity.h"

#include <exception>

namespace Plankat {

enum TTaskExecutionOption : unsigned { teoGenerateExceptionOnTerminate = 1, teoActivityToLog = 2 };
using TTaskExecutionOptions = unsigned;

class TTaskExecution {
public:
    TTaskExecution(std::vector<TTaskActivityPtr> anActivities, std::vector<TLogPtr> aLogs);

    TTaskExecutionOptions FOptions = 0;

    // Every call below except OperationCompleted, Terminated and the journal calls first checks for a
    // stop: with teoGenerateExceptionOnTerminate set and a stopped activity it raises
    // EExecutionTerminated("Процесс остановлен").
    void OperationStarted(const std::string& aCaption, int anIterationCount);
    void OperationStarted(const std::string& aCaptionFormat, const std::vector<FmtArg>& anArgs, int anIterationCount);
    void OperationIterate();
    void OperationIterate(const std::string& aCaption);
    void OperationIterate(const std::string& aCaptionFormat, const std::vector<FmtArg>& anArgs);
    void UpdateCaption(const std::string& aCaption);
    void UpdateCaption(const std::string& aCaptionFormat, const std::vector<FmtArg>& anArgs);
    void OperationRunning();
    void OperationCompleted();
    bool Terminated();

    void LogInformation(const std::string& aMessage);
    void LogInformation(const std::string& aFormat, const std::vector<FmtArg>& anArgs);
    void LogWarning(const std::string& aMessage);
    void LogWarning(const std::string& aFormat, const std::vector<FmtArg>& anArgs);
    void LogWarning(const std::exception& E);
    void LogError(const std::string& aMessage);
    void LogError(const std::string& aFormat, const std::vector<FmtArg>& anArgs);
    void LogError(const std::exception& E);

    TTaskActivity& Activity() { return *FActivity; }
    TLog& Log() { return *FLog; }

private:
    void CheckTerminated();

    std::shared_ptr<TTaskActivityGroup> FActivity;
    std::shared_ptr<TLogGroup> FLog;
};

// Opens an operation and completes it however the scope is left.
class TTaskOperation {
public:
    TTaskOperation(TTaskExecution& anExecution, const std::string& aCaption, int anIterationCount)
        : FExecution(anExecution)
    {
        FExecution.OperationStarted(aCaption, anIterationCount);
    }
    ~TTaskOperation() noexcept(false)
    {
        // A completion that fails while an exception unwinds must not end the program.
        if (std::uncaught_exceptions() > FUncaught) {
            try {
                FExecution.OperationCompleted();
            } catch (...) {
            }
        } else
            FExecution.OperationCompleted();
    }
    TTaskOperation(const TTaskOperation&) = delete;
    TTaskOperation& operator=(const TTaskOperation&) = delete;

private:
    TTaskExecution& FExecution;
    int FUncaught = std::uncaught_exceptions();
};

} // namespace Plankat
