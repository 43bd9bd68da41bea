/*
 * Imports a list of GML files with a new importer per file. Each file's problems are recorded in
 * the error journal and each file that completes in the log journal, both rewritten whole after
 * every change. After each file the run reports to OnFileDone, then checks for a stop.
 */
#include "plankat/gml/import/GmlImportRun.h"

#include "plankat/gml/JournalFolder.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"

#include <filesystem>

namespace Plankat {

namespace {

const char* const cEntryTime = "%d/%m/%Y %H:%M:%S";
const char* const cStopped = "Процесс остановлен";

} // namespace

TGmlImportRun::TGmlImportRun(const TZemisAPIHelper* aHelper, const TMetaClasses& aClasses,
                             const TImportSettings& aSettings)
    : FHelper(aHelper), FClasses(aClasses), FSettings(aSettings)
{
    // Both journal names share one stamp, so the two files of one run pair up.
    std::filesystem::path folder = UserDataFolder("ImportGml");
    std::string stamp = LocalTimeText("%d_%m_%Y %H_%M_%S");
    FLogFileName = (folder / Format("ImportGMLLog_%s.txt", {stamp})).string();
    FErrorsLogFileName = (folder / Format("ImportGMLErrorsLog_%s.txt", {stamp})).string();
}

void TGmlImportRun::AddErrorEntry(const std::string& aPath, const std::string& aText)
{
    FErrors += Format("%s\t%s\t%s\r\n", {LocalTimeText(cEntryTime), aPath, aText});
    WriteFileReplacing(FErrorsLogFileName, FErrors);
}

void TGmlImportRun::WriteLog() const
{
    std::string text;
    for (const std::string& line : FLog)
        text += line + "\r\n";
    WriteFileReplacing(FLogFileName, text);
}

void TGmlImportRun::Run(const std::vector<std::string>& aFiles, TTaskExecution& anExecution)
{
    TTaskOperation run(anExecution, "Импорт GML файлов", int(aFiles.size()));
    for (const std::string& path : aFiles) {
        anExecution.OperationIterate(path);
        // A fresh importer per file, so its Errors hold only this file's problems.
        TGmlImporter importer(FHelper, FClasses, FSettings);
        importer.FExecution = &anExecution;
        bool failed = false;
        bool stopped = false;
        std::string failure;
        try {
            // The file's operation lives inside the try, so it has ended before the journals are
            // written, even on a failure.
            TTaskOperation file(anExecution, path, 0);
            TGmlFile gml(path);
            importer.ImportFile(gml);
        } catch (const EAbort&) {
            failed = stopped = true;
            failure = cStopped;
        } catch (const std::exception& e) {
            failed = true;
            failure = e.what();
        }
        // The problems of the features read before a failure are kept too.
        if (!importer.Errors().empty()) {
            std::string list;
            for (const std::string& message : importer.Errors())
                list += message + "\r\n";
            AddErrorEntry(path, list);
        }
        if (failed) {
            AddErrorEntry(path, failure);
        } else {
            FLog.push_back(Format("%s\t%s", {LocalTimeText(cEntryTime), path}));
            WriteLog();
        }
        if (OnFileDone)
            OnFileDone(path, failed, importer.Errors().size() + (failed ? 1 : 0));
        // A stop raised inside the file is rethrown only after both journals and OnFileDone.
        if (stopped)
            throw Exception(cStopped);
        // A stop asked for during the file's last steps is seen here, however recently messages were
        // pumped.
        ResetMessagePumpThrottle();
        anExecution.Activity().OperationRunning();
        // Checked after each file, so a stop that raised no exception during the file ends the run
        // here.
        if (anExecution.Terminated())
            throw Exception(cStopped);
    }
}

} // namespace Plankat
