/*
 * Run walks the classifier's sections depth first through WalkClass until it reaches a layer
 * class. For each layer class, ProcessLayerClass collects the accepted style-linked classes below
 * it and queries the layer's map objects. Each object goes to ProcessObject once per target class,
 * and ProcessObject runs every step in FProcessors when one of the object's shapes uses that
 * class's style. FTaskExecution and FStatistics are shared by these calls for one run;
 * FTaskExecution is set only inside Run, so WalkClass and ProcessLayerClass rely on being called
 * from it.
 */
#include "plankat/processing/ClassifierMapObjectsProcessor.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {

const char* const cUserStop = "Операция прервана пользователем";
// Number of changed objects of one layer stored together.
constexpr int cCommitBatch = 500;

} // namespace

TClassifierMapObjectsProcessor::TClassifierMapObjectsProcessor(TZemisAPIHelper* anAPIHelper, bool aCanModifyObjects)
    : TZemisAddonComponent(anAPIHelper), FCanModifyObjects(aCanModifyObjects)
{
}

TClassifierMapObjectsProcessor::~TClassifierMapObjectsProcessor() = default;

const TMetaClass* TClassifierMapObjectsProcessor::TryGetStyleClassForShape(const TMetaClass& aBaseMetaClass,
                                                                           const std::string& aStyleId)
{
    // Style classes are checked before the class's own link, so a style class with the same id
    // wins.
    for (const auto& styleClass : aBaseMetaClass.FStyleClasses)
        if (styleClass->FZemisLink->IsSame(aStyleId))
            return styleClass.get();
    if (aBaseMetaClass.FZemisLink->IsSame(aStyleId))
        return &aBaseMetaClass;
    return nullptr;
}

const TMetaClass* TClassifierMapObjectsProcessor::TryGetStyleClassForShape(const TMetaClass& aBaseMetaClass,
                                                                           IZemisShape& aShape)
{
    return TryGetStyleClassForShape(aBaseMetaClass, aShape.StyleID());
}

bool TClassifierMapObjectsProcessor::IsLayerClass(const TMetaClass& aMetaClass) const
{
    return aMetaClass.FZemisLink->FObjectType == zotLayer && aMetaClass.FZemisLink->IsAssignedWithObject();
}

void TClassifierMapObjectsProcessor::Run(const std::string& aCaption, const std::string& aClassCaptionFormat,
                                         TClassifierMapObjectsStatistics& aStatistics, TTaskExecution& aTaskExecution)
{
    FTaskExecution = &aTaskExecution;
    FStatistics = {};
    struct TFinally {
        TClassifierMapObjectsProcessor& Self;
        TClassifierMapObjectsStatistics& Out;
        // Runs on return and on exception alike: it copies the counts out and clears
        // FTaskExecution, so a ProcessObject call outside a run logs nothing.
        ~TFinally()
        {
            Out = Self.FStatistics;
            Self.FTaskExecution = nullptr;
        }
    } finally{*this, aStatistics};
    try {
        if (!FAPIHelper || !FAPIHelper->Linked())
            RaiseZemisNotLinked("TClassifierMapObjectsProcessor");
        if (!FClassifier)
            throw EPlankatAddonException("Классификатор не загружен");
        int layerCount = 0;
        // Counts accepted layer classes to size the progress operation.
        FClassifier->FClassses.ForEachClass([&](const TMetaClassPtr& c) {
            if (IsLayerClass(*c) && AcceptClass(*c))
                ++layerCount;
        });
        {
            // Scoped so that the progress operation ends before the stop warning is logged.
            TTaskOperation operation(aTaskExecution, aCaption, layerCount);
            for (const auto& section : FClassifier->FClassses.FClassses)
                if (!WalkClass(*section, aClassCaptionFormat))
                    break;
        }
        if (aTaskExecution.Terminated())
            aTaskExecution.LogWarning(cUserStop);
    } catch (const EAbort&) {
        aTaskExecution.LogWarning(cUserStop);
    } catch (const std::exception& e) {
        aTaskExecution.LogError(e);
        throw;
    }
}

bool TClassifierMapObjectsProcessor::WalkClass(const TMetaClass& aMetaClass, const std::string& aClassCaptionFormat)
{
    if (FTaskExecution->Terminated())
        return false;
    if (!AcceptClass(aMetaClass))
        return true;
    // A layer class is handled as a whole; its subclasses are reached through CollectTargets and
    // are not walked further here.
    if (IsLayerClass(aMetaClass)) {
        FStatistics.IncProcessedClasses();
        ProcessLayerClass(aClassCaptionFormat, aMetaClass);
        return true;
    }
    for (const auto& sub : aMetaClass.FSubClasses)
        if (!WalkClass(*sub, aClassCaptionFormat))
            return false;
    return true;
}

void TClassifierMapObjectsProcessor::CollectTargets(const TMetaClass& aMetaClass, std::vector<const TMetaClass*>& aTargets)
{
    if (!AcceptClass(aMetaClass))
        return;
    // Only classes linked to a style become targets, and a refused class cuts off its whole
    // subtree.
    if (aMetaClass.FZemisLink->FObjectType == zotStyle)
        aTargets.push_back(&aMetaClass);
    for (const auto& sub : aMetaClass.FSubClasses)
        CollectTargets(*sub, aTargets);
}

void TClassifierMapObjectsProcessor::ProcessLayerClass(const std::string& aClassCaptionFormat, const TMetaClass& aMetaClass)
{
    auto db = FAPIHelper->ActiveDb();
    const std::string& layerId = aMetaClass.FZemisLink->FId;
    auto layer = db->LayerFromID(NormalizeID(layerId));
    std::string caption = Format(aClassCaptionFormat, {aMetaClass.FCaption});
    FTaskExecution->OperationIterate(caption);
    FTaskExecution->LogInformation(caption);

    std::vector<const TMetaClass*> targets;
    CollectTargets(aMetaClass, targets);

    TTaskOperation operation(*FTaskExecution, Format("Обработка слоя \"%s\"", {layer->Name()}), -1);
    auto objects = db->MapObjects();
    auto query = objects->QueryByLayers({layerId});
    int layerModified = 0;
    int pending = 0; // changed objects not yet stored
    // Changes not yet stored when the walk of the layer stops or fails are dropped, so that no later
    // commit stores half of a layer; they no longer count as modified.
    auto dropPending = [&] {
        objects->DropChanges();
        FStatistics.FModifiedObjects -= pending;
        pending = 0;
    };
    try {
        while (!query->Eof() && !FTaskExecution->Terminated()) {
            auto object = objects->GetObject(query->ObjectID());
            bool processed = false;
            // Every target sees the object, not just the first one that handles it.
            for (const TMetaClass* target : targets)
                if (ProcessObject(*target, object))
                    processed = true;
            if (processed)
                FStatistics.IncProcessedObjects();
            // Counted once per object, however many targets changed it.
            if (FCanModifyObjects && object->Modified()) {
                FStatistics.IncModifiedObjects();
                ++pending;
                if (++layerModified % cCommitBatch == 0) {
                    objects->UpdateChanges();
                    pending = 0;
                }
            }
            query->MoveNext();
            FTaskExecution->OperationIterate();
            FStatistics.IncReadedObjects();
        }
    } catch (...) {
        // Drops the unstored batch before the exception passes on to Run.
        if (FCanModifyObjects)
            dropPending();
        throw;
    }
    if (FCanModifyObjects) {
        if (FTaskExecution->Terminated())
            dropPending();
        else
            objects->UpdateChanges();
    }
}

bool TClassifierMapObjectsProcessor::ProcessObject(const TMetaClass& aMetaClass, const ZPtr<IZemisMapObject>& aMapObject)
{
    auto shapes = aMapObject->Shapes();
    bool ofClass = false;
    // The scan stops at the first shape that matches.
    for (int i = 0, n = shapes->Count(); i < n && !ofClass; ++i)
        ofClass = TryGetStyleClassForShape(aMetaClass, *shapes->Item(i)) != nullptr;
    if (!ofClass)
        return false;
    bool result = false;
    try {
        for (auto& processor : FProcessors)
            if (processor->TryProcessMapObject(aMetaClass, *aMapObject))
                result = true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (FTaskExecution)
            FTaskExecution->LogError(e);
    }
    return result;
}

} // namespace Plankat
