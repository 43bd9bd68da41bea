#pragma once
// The walk over the map objects of every classifier layer: each object is handed, with every class
// of the layer whose style one of its shapes uses, to an ordered chain of per-object steps.
#include "plankat/frame/AddonComponent.h"
#include "plankat/classifier/Classifier.h"
#include "plankat/processing/MapObjectsProcessor.h"
#include "plankat/processing/TaskExecution.h"

#include <memory>
#include <vector>

namespace Plankat {

struct TClassifierMapObjectsStatistics {
    int FProcessedClasses = 0; // layer classes walked
    int FReadedObjects = 0;    // map objects read
    int FProcessedObjects = 0; // objects some step handled
    int FModifiedObjects = 0;  // objects whose changes were stored

    void IncProcessedClasses() { ++FProcessedClasses; }
    void IncReadedObjects() { ++FReadedObjects; }
    void IncProcessedObjects() { ++FProcessedObjects; }
    void IncModifiedObjects() { ++FModifiedObjects; }
};

class TClassifierMapObjectsProcessor : public TZemisAddonComponent {
public:
    // With aCanModifyObjects the walk stores the objects' changes: every 500 changed objects of a
    // layer and at the end of each layer.
    TClassifierMapObjectsProcessor(TZemisAPIHelper* anAPIHelper, bool aCanModifyObjects);
    ~TClassifierMapObjectsProcessor() override;

    TClassifier* FClassifier = nullptr; // not owned
    std::vector<std::unique_ptr<TMapObjectsProcessor>> FProcessors;
    TClassifierMapObjectsStatistics FStatistics;

    // The first style class of aBaseMetaClass built for the style, else the class itself when its own
    // link is that style, else nullptr.
    static const TMetaClass* TryGetStyleClassForShape(const TMetaClass& aBaseMetaClass, const std::string& aStyleId);
    static const TMetaClass* TryGetStyleClassForShape(const TMetaClass& aBaseMetaClass, IZemisShape& aShape);

    // False when no shape of the object belongs to the class; otherwise every step in order (an
    // exception is logged as an error and skips the object's later steps) and true when one handled it.
    virtual bool ProcessObject(const TMetaClass& aMetaClass, const ZPtr<IZemisMapObject>& aMapObject);
    // Walks the objects of the layer built for aMetaClass.
    virtual void ProcessLayerClass(const std::string& aClassCaptionFormat, const TMetaClass& aMetaClass);
    // Classes refused here are skipped with their subclasses.
    virtual bool AcceptClass(const TMetaClass& aMetaClass) { return true; }

protected:
    // One run over every layer. A stop (EAbort or a stopped execution) ends it with the warning
    // "Операция прервана пользователем" and without an error: stored batches stay, changes not yet
    // stored are dropped and not counted. Any other error is logged and passes on. The statistics
    // are copied to aStatistics however the run ends.
    void Run(const std::string& aCaption, const std::string& aClassCaptionFormat,
             TClassifierMapObjectsStatistics& aStatistics, TTaskExecution& aTaskExecution);

    TTaskExecution* FTaskExecution = nullptr; // during a run only
    bool FCanModifyObjects;

private:
    bool IsLayerClass(const TMetaClass& aMetaClass) const;
    // False once the run is stopped.
    bool WalkClass(const TMetaClass& aMetaClass, const std::string& aClassCaptionFormat);
    void CollectTargets(const TMetaClass& aMetaClass, std::vector<const TMetaClass*>& aTargets);
};

} // namespace Plankat
