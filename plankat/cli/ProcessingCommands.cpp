/*
 * Runs `plankat check` and `plankat fill-ids`. A static table holds each command's usage, help,
 * value options and flags, and RunProcessingCommand turns an entry into a command description for
 * RunCommand. Check verifies the objects over a read-only session and prints the journal and
 * findings, as text or as one JSON document. FillIds writes the missing or wrong GLOBALID and
 * CLASSID values over a writable session and prints the journal and a summary. Both run their
 * processor under a terminal progress display and take their exit code from any error, a Ctrl+C
 * stop or the results.
 */
#include "ProcessingCommands.h"

#include "CommandSession.h"
#include "TerminalProgress.h"

#include "plankat/processing/AutoFillObjectsProcessor.h"
#include "plankat/processing/ObjectVerificationProcessor.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <map>

namespace PlankatCli {

using namespace Plankat;

namespace {

// Options are the value options and Flags the flags handed to RunCommand. Help is shown with
// cCommonHelp appended.
struct TProcessingCommand {
    const char* Usage;
    const char* Help;
    std::vector<std::string> Options; // each takes one value
    std::vector<std::string> Flags;
};

// Built once, on the first call, and shared by the lookup, usage and run functions below.
const std::map<std::string, TProcessingCommand>& CommandInfos()
{
    static const std::map<std::string, TProcessingCommand> infos = {
        {"check",
         {"plankat check --db FILE [--json] [--package ZIP|FOLDER] [--links FILE]",
          "Checks every map object of the classifier's layers against its class: geometry form,\n"
          "mandatory fields, GLOBALID and CLASSID. Changes nothing. Prints the journal, then each object\n"
          "with findings (id, class and messages); --json prints one JSON document instead.\n"
          "Exit code: 0 nothing found, 1 objects have findings, 2 error or usage, 130 stopped by Ctrl+C.\n",
          {"--db", "--package", "--links"},
          {"--json"}}},
        {"fill-ids",
         {"plankat fill-ids --db FILE [--no-fill-empty-globalid] [--no-fill-invalid-globalid] "
          "[--no-fill-empty-classid] [--no-fill-invalid-classid] [--package ZIP|FOLDER] [--links FILE]",
          "Writes a new GLOBALID where it is empty or malformed and the class code into CLASSID where it\n"
          "is empty or names another class; each --no-... option leaves that case alone. Changes are\n"
          "stored every 500 changed objects of a layer and at the end of each layer; Ctrl+C keeps what\n"
          "was stored and drops the rest. Prints the journal and the counts.\n"
          "Exit code: 0 done, 1 failed, 2 usage, 130 stopped by Ctrl+C.\n",
          {"--db", "--package", "--links"},
          {"--no-fill-empty-globalid", "--no-fill-invalid-globalid", "--no-fill-empty-classid", "--no-fill-invalid-classid"}}},
    };
    return infos;
}

// Appended to the help of both commands.
const char* const cCommonHelp =
    "The package defaults to the one built into the module; --links FILE is the link table of this\n"
    "database (as `plankat build --links FILE` keeps it), read instead of the package's own.\n";

// Maps a journal line's type to the word used in the JSON output. Fatal and error lines both
// become "error", and any other type becomes "information".
const char* TypeWord(TLogMessageType aType)
{
    switch (aType) {
    case lmtFatal:
    case lmtError:
        return "error";
    case lmtWarrning:
        return "warning";
    default:
        return "information";
    }
}

void PrintJournal(const TLinesLog& aJournal)
{
    for (const auto& line : aJournal.Lines())
        std::cout << line.Text << "\n";
}

// Returns 2 if the run threw, cExitStopped if it was stopped, 1 if any object has findings, and 0
// otherwise. The output is printed in every one of these cases.
int Check(const TCommandLine& anOptions)
{
    TCommandSession session(anOptions, true);
    TObjectVerificationProcessor verification(session.Helper());
    verification.FClassifier = session.Classifier();
    TCommandRun run;
    std::string error;
    {
        // The progress display ends before any output is printed.
        TTerminalProgress progress(run.Activity);
        try {
            verification.Process(run.Execution);
        } catch (const std::exception& e) {
            // The error is kept, so the partial results are still printed before the exit code is
            // chosen.
            error = e.what(); // already in the journal
        }
    }
    run.Journal->WriteInfo("Процесс завершен");
    const TVerifyObjectsLog& logs = verification.Logs();
    bool stopped = run.Activity->Terminated();
    // The JSON document holds the journal lines, the checked and faulty counts, the stopped flag,
    // the error when there is one, and one entry per faulty object with its id, class caption,
    // class code and messages.
    if (anOptions.Flag("--json")) {
        nlohmann::ordered_json doc;
        doc["journal"] = nlohmann::json::array();
        for (const auto& line : run.Journal->Lines())
            doc["journal"].push_back({{"type", TypeWord(line.Type)}, {"text", line.Text}});
        doc["checked"] = verification.ProcessedObjects();
        doc["faulty"] = logs.Count();
        doc["stopped"] = stopped;
        if (!error.empty())
            doc["error"] = error;
        doc["objects"] = nlohmann::json::array();
        for (int i = 0; i < logs.Count(); ++i) {
            const TVerifyObjectLog& log = logs.GetObjectLog(i);
            doc["objects"].push_back({{"id", log.FID},
                                      {"class", log.FMetaClass->FCaption},
                                      {"code", log.FMetaClass->FCode},
                                      {"messages", log.FLog}});
        }
        std::cout << doc.dump(2) << "\n";
    } else {
        PrintJournal(*run.Journal);
        for (int i = 0; i < logs.Count(); ++i) {
            const TVerifyObjectLog& log = logs.GetObjectLog(i);
            std::cout << log.FID << " " << log.FMetaClass->FCaption << "\n";
            for (const auto& message : log.FLog)
                std::cout << "    " << message << "\n";
        }
        std::cout << "Проверено объектов: " << verification.ProcessedObjects() << "\n"
                  << "Найдено ошибочных: " << logs.Count() << "\n";
    }
    // An error outranks both a stop and findings. For example, a run that throws after finding 3
    // faulty objects still returns 2.
    if (!error.empty()) {
        std::cerr << "plankat: " << error << "\n";
        return 2;
    }
    if (stopped)
        return cExitStopped;
    return logs.Count() == 0 ? 0 : 1;
}

// Opens the session for writing (false), because this command changes objects.
int FillIds(const TCommandLine& anOptions)
{
    TCommandSession session(anOptions, false);
    TAutoFillObjectsProcessor fill(session.Helper());
    fill.FClassifier = session.Classifier();
    // All four cases are filled by default, and each --no-... flag turns off one of them.
    fill.FGUIDObjectProcessor->FFillEmpty = !anOptions.Flag("--no-fill-empty-globalid");
    fill.FGUIDObjectProcessor->FFillFailed = !anOptions.Flag("--no-fill-invalid-globalid");
    fill.FClassIDObjectProcessor->FFillEmpty = !anOptions.Flag("--no-fill-empty-classid");
    fill.FClassIDObjectProcessor->FFillFailed = !anOptions.Flag("--no-fill-invalid-classid");
    TCommandRun run;
    run.Journal->WriteInfo("Запуск процесса заполнения полей объектов");
    std::string error;
    {
        TTerminalProgress progress(run.Activity);
        try {
            fill.Process(run.Execution);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    run.Journal->WriteInfo("Процесс завершен");
    PrintJournal(*run.Journal);
    // On an error, the journal is still printed, but the summary is skipped and the exit code is
    // 1.
    if (!error.empty()) {
        std::cerr << "plankat: " << error << "\n";
        return 1;
    }
    std::cout << "\n";
    for (const auto& line : fill.SummaryLines())
        std::cout << line << "\n";
    // A run that was stopped still prints its summary, then returns cExitStopped.
    return run.Activity->Terminated() ? cExitStopped : cExitDone;
}

} // namespace

// Accepts exactly "check" and "fill-ids".
bool IsProcessingCommand(const std::string& aName) { return CommandInfos().count(aName) != 0; }

const char* ProcessingCommandsUsage()
{
    // Built on the first call and kept in a static string, so the returned pointer stays valid.
    static const std::string usage = [] {
        std::string r;
        for (const char* name : {"check", "fill-ids"})
            r += std::string("  ") + CommandInfos().at(name).Usage + "\n";
        return r;
    }();
    return usage.c_str();
}

// aName must be a key of the table; otherwise at throws std::out_of_range.
int RunProcessingCommand(const std::string& aName, const std::vector<std::string>& anArgs)
{
    const TProcessingCommand& command = CommandInfos().at(aName);
    TCommandInfo info = CommandInfo(aName, command.Usage, std::string(command.Help) + cCommonHelp);
    info.Options.Values = command.Options;
    info.Options.Flags = command.Flags;
    // An error of the check is told apart from its findings (1).
    info.FailureCode = aName == "check" ? cExitUsage : cExitFailed;
    // Both Check and FillIds have the callback's signature, so they are passed directly.
    return RunCommand(info, anArgs, aName == "check" ? Check : FillIds);
}

} // namespace PlankatCli
