#pragma once
// An export of chosen classifier layers into GML files in one folder: for every ticked layer the map
// objects drawn in the styles of its ticked classes go into "<layer name>.gml", or, for a layer whose
// classes carry several geometry kinds, into "<layer name>_Point.gml", "_Line.gml" and "_Area.gml".
// Progress, stops and the journal go through the task execution; a stop ends the file being written
// (it stays complete) and exports no further layer.
#include "plankat/classifier/ClassifierTypes.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace Plankat {

class TMetaClass;
class TMetaClasses;
class TTaskExecution;
class TZemisAPIHelper;
class TImpExpTransformation;

class TGmlExportRun {
public:
    TGmlExportRun(const TZemisAPIHelper* aHelper, const TMetaClasses& aClasses);

    // The ticked nodes: sections, subsections (layers) and classes.
    std::unordered_set<const TMetaClass*> FSelected;
    void SelectAll();
    // Ticks the layer's subsection, its section and every class below it.
    void SelectLayer(const TMetaClass& aLayer);
    // The subsection whose caption (the host layer's name) or name equals aName ignoring case;
    // nullptr when there is none.
    const TMetaClass* FindLayer(const std::string& aName) const;

    // Writes the files. The transformation and the output system's name (empty for none) apply to
    // every file. Errors that end the run are journalled, not raised; only the stop is told by Stopped.
    void Run(const std::string& aFolder, const TImpExpTransformation& aTransformation, const std::string& aTargetCsName,
             TTaskExecution& anExecution);

    // Objects of the chosen styles, counted once per file as they are found.
    int ExportedObjects() const { return FExportedObjects; }
    int WrittenObjects() const { return FWrittenObjects; }
    // Objects the check refused (legends, self-intersections).
    int RejectedObjects() const { return FRejectedObjects; }
    // Objects that could not be read or written.
    int FailedObjects() const { return FFailedObjects; }
    const std::vector<std::string>& Files() const { return FFiles; }
    bool Stopped() const { return FStopped; }
    // An error ended the run.
    bool Failed() const { return FFailed; }

    // "<name without < > * / ? : \" '><suffix>.gml" joined to the folder with one separator.
    static std::string FileName(const std::string& aFolder, const std::string& aLayerName, const std::string& aSuffix);

private:
    void ExportLayer(const TMetaClass& aLayer, TClassifierGeometryType aFilter, const std::string& aSuffix);
    std::vector<std::string> StyleIds(const TMetaClass& aLayer, TClassifierGeometryType aFilter) const;

    const TZemisAPIHelper* FHelper;
    const TMetaClasses& FClasses;
    TTaskExecution* FExecution = nullptr;
    const TImpExpTransformation* FTransformation = nullptr;
    std::string FFolder;
    std::string FTargetCsName;
    int FExportedObjects = 0;
    int FWrittenObjects = 0;
    int FRejectedObjects = 0;
    int FFailedObjects = 0;
    std::vector<std::string> FFiles;
    bool FStopped = false;
    bool FFailed = false;
};

} // namespace Plankat
