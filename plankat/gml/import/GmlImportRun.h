#pragma once
// An import of several GML files, one after the other, with its two journals in the folder "ImportGml"
// of the user's data folder: "ImportGMLLog_<stamp>.txt" lists the files imported without failure,
// "ImportGMLErrorsLog_<stamp>.txt" the problems of each file ("<time>\t<path>\t<text>\r\n"). Both are
// UTF-8 and rewritten whole whenever they change. A failing file does not stop the run.
// The journal of imported files belongs to one run, not to the dialog that starts it: a second run
// in the same dialog gets a fresh journal with only its own files, instead of writing the first
// run's lines again under the second run's stamp, where they would read as imported twice.
// Progress and stops go through the task execution.
#include "plankat/gml/import/GmlImporter.h"

#include <functional>
#include <string>
#include <vector>

namespace Plankat {

class TTaskExecution;

class TGmlImportRun {
public:
    // The stamp of the journal names is taken now ("dd_mm_yyyy hh_mm_ss").
    TGmlImportRun(const TZemisAPIHelper* aHelper, const TMetaClasses& aClasses, const TImportSettings& aSettings);

    // Imports the files in order: one iteration per file (its path the caption), and within it an
    // operation named by the path with one iteration per imported feature. A stop of the execution
    // ends the run with Exception "Процесс остановлен" after the journals are written: with
    // teoGenerateExceptionOnTerminate at the next feature (the file keeps only its committed
    // batches), otherwise after the current file.
    void Run(const std::vector<std::string>& aFiles, TTaskExecution& anExecution);

    // After each file, in order: failed (the file ended with an error) and the count of its problems.
    std::function<void(const std::string& aPath, bool aFailed, size_t aProblems)> OnFileDone;

    const std::string& LogFileName() const { return FLogFileName; }
    const std::string& ErrorsLogFileName() const { return FErrorsLogFileName; }
    // The error journal's text; empty when nothing went wrong.
    const std::string& ErrorText() const { return FErrors; }
    const std::vector<std::string>& Log() const { return FLog; }

private:
    void AddErrorEntry(const std::string& aPath, const std::string& aText);
    void WriteLog() const;

    const TZemisAPIHelper* FHelper;
    const TMetaClasses& FClasses;
    TImportSettings FSettings;
    std::vector<std::string> FLog;
    std::string FErrors;
    std::string FLogFileName;
    std::string FErrorsLogFileName;
};

} // namespace Plankat
