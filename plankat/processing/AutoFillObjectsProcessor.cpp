/*
 * Two per-object steps run inside the classifier walk: one writes a new GLOBALID and the other
 * writes the class code into CLASSID, each only where the value is empty or fails its check, under
 * the two flags. TAutoFillObjectsProcessor registers them in that order and copies the walk's
 * counters into its own fields for SummaryLines.
 */
#include "plankat/processing/AutoFillObjectsProcessor.h"

#include "plankat/support/Guid.h"
#include "plankat/support/Text.h"

namespace Plankat {

// Skips the first character and keeps the next 36, which drops the braces of the braced string
// form.
std::string NewGlobalID() { return NewGUIDString().substr(1, 36); }

bool TFillGUIDObjectProcessor::TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject)
{
    auto field = FindFieldOrRaise(aMetaClass, "GLOBALID");
    std::string text = ReadFieldValue(*field, aMapObject).AsString();
    // Empty values are left to the "fill empty" option, even though empty is not a valid GUID: with
    // that option cleared the user asked for them to stay empty.
    if ((FFillEmpty && text.empty()) || (FFillFailed && !text.empty() && !IsGuidValid(text)))
        WriteFieldValue(*field, aMapObject, NewGlobalID());
    // Returns true even when nothing is written, so every object of the class counts as processed;
    // a missing field raises in FindFieldOrRaise instead.
    return true;
}

bool TFillClassIDObjectProcessor::TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject)
{
    auto field = FindFieldOrRaise(aMetaClass, "CLASSID");
    // The raw value, not only its text, is passed to IsClassCode.
    TZemisVariant value = ReadFieldValue(*field, aMapObject);
    std::string text = value.AsString();
    // As for GLOBALID: an empty value is filled only under the "fill empty" option.
    if ((FFillEmpty && text.empty()) || (FFillFailed && !text.empty() && !IsClassCode(aMetaClass, value)))
        WriteFieldValue(*field, aMapObject, aMetaClass.FCode);
    return true;
}

TAutoFillObjectsProcessor::TAutoFillObjectsProcessor(TZemisAPIHelper* anAPIHelper)
    : TClassifierMapObjectsProcessor(anAPIHelper, true)
{
    auto guid = std::make_unique<TFillGUIDObjectProcessor>();
    auto classId = std::make_unique<TFillClassIDObjectProcessor>();
    // The raw pointers are taken before the moves; FProcessors owns both objects, so the pointers
    // stay valid as long as this object lives.
    FGUIDObjectProcessor = guid.get();
    FClassIDObjectProcessor = classId.get();
    // The push order is the order in which the steps run on each object.
    FProcessors.push_back(std::move(guid));
    FProcessors.push_back(std::move(classId));
}

void TAutoFillObjectsProcessor::Process(TTaskExecution& aTaskExecution)
{
    TClassifierMapObjectsStatistics statistics;
    struct TFinally {
        TAutoFillObjectsProcessor& Self;
        TClassifierMapObjectsStatistics& Statistics;
        ~TFinally()
        {
            // Runs on any exit. Run's own guard has already copied FStatistics into statistics, so
            // these fields hold the counts even after an exception.
            Self.FReadedObjetcs = Statistics.FReadedObjects;
            Self.FProcessedObjects = Statistics.FProcessedObjects;
            Self.FModifiedObjects = Statistics.FModifiedObjects;
        }
    } finally{*this, statistics};
    Run("Автоматическое заполнение полей", "Заполнение полей подклассов класса \"%s\"", statistics, aTaskExecution);
}

std::vector<std::string> TAutoFillObjectsProcessor::SummaryLines() const
{
    return {Format("Обработано объектов: %d", {FReadedObjetcs}), Format("Проанализировано объектов: %d", {FProcessedObjects}),
            Format("Модифицировано объектов: %d", {FModifiedObjects})};
}

} // namespace Plankat
