/*
 * Verification steps add findings to a shared TVerifyObjectsLog, a map ordered by id. An object's
 * entry is created through TFindings only at its first finding. The processor registers the
 * geometry step before the semantic data step, and both report every object as handled. Process
 * clears the previous findings and runs the walker; on any exit it drops entries without findings
 * and records the processed count. After each layer, empty entries are dropped again if the number
 * of entries has changed. GetObjectLog serves indices from a pointer cache that every insertion or
 * removal marks stale.
 */
#include "plankat/processing/ObjectVerificationProcessor.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {

const char* const cNoShapes = "У объекта не заданы геометрические формы";

// The entry of one object, made at its first finding: objects without findings get none.
class TFindings {
public:
    TFindings(TVerifyObjectsLog& aLogs, const TMetaClass& aMetaClass, IZemisMapObject& aMapObject)
        : FLogs(aLogs), FMetaClass(aMetaClass), FMapObject(aMapObject)
    {
    }
    void Add(const std::string& aMessage) { Entry().Add(aMessage); }
    void Add(const std::string& aMessage, const std::vector<FmtArg>& anArgs) { Entry().Add(aMessage, anArgs); }

private:
    TVerifyObjectLog& Entry()
    {
        // The entry is looked up once per object and step. EnsureObjectLog returns the existing
        // entry of the same id, so both steps append to one list.
        if (!FEntry)
            FEntry = &FLogs.EnsureObjectLog(FMetaClass, FMapObject.ID());
        return *FEntry;
    }
    TVerifyObjectsLog& FLogs;
    const TMetaClass& FMetaClass;
    IZemisMapObject& FMapObject;
    TVerifyObjectLog* FEntry = nullptr;
};

// The findings of one contour against a geometry form.
void CheckContour(IZemisContour& aContour, TClassifierGeometryType aType, TFindings& aLog)
{
    int parts = aContour.Count();
    if (parts == 0) {
        aLog.Add(cNoShapes);
        return;
    }
    for (int i = 0; i < parts; ++i) {
        auto part = aContour.Item(i);
        int vertices = part->VertexCount();
        if (vertices == 0) {
            aLog.Add("Геометрическая форма не содержит точек");
            continue;
        }
        switch (aType) {
        case gtPoint:
            if (vertices > 1)
                aLog.Add("Объекты данного класса должны содержать только точечные формы");
            break;
        case gtLine:
            // A line needs at least 2 vertices and an open part; an area needs at least 2 vertices
            // and a closed part.
            if (!(vertices > 1 && !part->Closed()))
                aLog.Add("Объекты данного класса должны содержать только линейные формы");
            break;
        case gtArea:
            if (!(vertices > 1 && part->Closed()))
                aLog.Add("Объекты данного класса должны содержать только площадные формы");
            break;
        // A class without a geometry form accepts any part that has vertices.
        case gtNone:
            break;
        }
    }
}

} // namespace

std::string TVerifyObjectLog::LogToString(const std::string& aSeparator) const
{
    std::string r;
    for (size_t i = 0; i < FLog.size(); ++i)
        r += (i ? aSeparator : std::string()) + FLog[i];
    return r;
}

const TVerifyObjectLog& TVerifyObjectsLog::GetObjectLog(int anIndex) const
{
    if (anIndex < 0 || anIndex >= Count())
        throw EListError(Format("List index out of bounds (%d)", {anIndex}));
    // The cache follows the map's id order. It is rebuilt only after an insertion or removal has
    // marked it stale.
    if (!FOrderValid) {
        FOrder.clear();
        for (const auto& [id, log] : FLogs)
            FOrder.push_back(log.get());
        FOrderValid = true;
    }
    return *FOrder[size_t(anIndex)];
}

TVerifyObjectLog& TVerifyObjectsLog::EnsureObjectLog(const TMetaClass& aMetaClass, const std::string& anObjectId)
{
    auto it = FLogs.find(anObjectId);
    // A duplicate id keeps its first entry and the class that entry was created with.
    if (it == FLogs.end()) {
        // shared_from_this needs the class to be owned by a shared_ptr. The const cast is there
        // because the entry stores a non-const class pointer.
        auto metaClass = std::const_pointer_cast<TMetaClass>(
            std::static_pointer_cast<const TMetaClass>(aMetaClass.shared_from_this()));
        it = FLogs.emplace(anObjectId, std::make_shared<TVerifyObjectLog>(anObjectId, std::move(metaClass))).first;
        FOrderValid = false;
    }
    return *it->second;
}

void TVerifyObjectsLog::RemoveEmpty()
{
    for (auto it = FLogs.begin(); it != FLogs.end();)
        it = it->second->IsEmpty() ? FLogs.erase(it) : std::next(it);
    FOrderValid = false;
}

void TVerifyObjectsLog::CheckZemisActive(const ZPtr<IZemisApplication>& anApp) const
{
    if (!anApp)
        RaiseZemisNotLinked("TVerifyObjectsLog");
}

bool TVerifyObjectGeometry::TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject)
{
    TFindings log(FLog, aMetaClass, aMapObject);
    auto shapes = aMapObject.Shapes();
    int count = shapes->Count();
    if (count == 0) {
        log.Add(cNoShapes);
        // An object without shapes gets a single finding and no contour checks.
        return true;
    }
    bool resolved = false;
    for (int i = 0; i < count; ++i) {
        auto shape = shapes->Item(i);
        const TMetaClass* styleClass = TClassifierMapObjectsProcessor::TryGetStyleClassForShape(aMetaClass, *shape);
        // Shapes whose style class cannot be resolved are skipped. The object is reported only
        // when no shape resolves.
        if (!styleClass)
            continue;
        resolved = true;
        CheckContour(*shape->Contour(), styleClass->BaseGeometryType(), log);
    }
    if (!resolved)
        log.Add("У объекта не найдена форма описывающая геометрию объекта");
    return true;
}

bool TVerifyObjectSemData::TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject)
{
    TFindings log(FLog, aMetaClass, aMapObject);
    for (const auto& table : aMetaClass.GetSemTables()) {
        if (!IsAssignedWithObject(table->FZemisLink)) {
            log.Add("Не найдена семантическая таблица \"%s\"", {table->FCaption});
            continue;
        }
        for (const auto& field : table->FFields) {
            if (!field->FRequaired)
                continue;
            TZemisVariant value = ReadFieldValue(*field, aMapObject);
            // A null value always counts as missing. An empty text counts as missing only for
            // fields whose data type is "string".
            if (value.IsNull() || (SameTextLatin(field->FDataType, "string") && value.AsString().empty()))
                log.Add("Не задано значение поля \"%s\"", {field->FCaption});
        }
    }
    // FindFieldOrRaise throws when the class lacks GLOBALID or CLASSID. Findings already added
    // stay in the object's entry.
    auto globalId = FindFieldOrRaise(aMetaClass, "GLOBALID");
    if (!IsGuidValid(ReadFieldValue(*globalId, aMapObject)))
        log.Add("Не верно задан идентификатор объекта, поле \"%s\"", {globalId->FCaption});
    auto classId = FindFieldOrRaise(aMetaClass, "CLASSID");
    if (!IsClassCode(aMetaClass, ReadFieldValue(*classId, aMapObject)))
        log.Add("Не верно задан идентификатор класса, поле \"%s\"", {classId->FCaption});
    return true;
}

TObjectVerificationProcessor::TObjectVerificationProcessor(TZemisAPIHelper* anAPIHelper)
    : TClassifierMapObjectsProcessor(anAPIHelper, false)
{
    // Geometry findings come first in each object's list, and an exception in the geometry step
    // skips the semantic checks for that object.
    FProcessors.push_back(std::make_unique<TVerifyObjectGeometry>(FLogs));
    FProcessors.push_back(std::make_unique<TVerifyObjectSemData>(FLogs));
}

void TObjectVerificationProcessor::Process(TTaskExecution& aTaskExecution)
{
    FLogs.Clear();
    FLastLogCount = 0;
    TClassifierMapObjectsStatistics statistics;
    struct TFinally {
        TObjectVerificationProcessor& Self;
        TClassifierMapObjectsStatistics& Statistics;
        // Runs both on normal return and when Run throws. The count copies whatever the statistics
        // held when Run left.
        ~TFinally()
        {
            // Entries of objects without findings of the last layer, whatever ended the run.
            Self.FLogs.RemoveEmpty();
            Self.FProcessedObjects = Statistics.FProcessedObjects;
        }
    } finally{*this, statistics};
    Run("Проверка данных", "Проверка данных класса \"%s\"", statistics, aTaskExecution);
}

void TObjectVerificationProcessor::ProcessLayerClass(const std::string& aClassCaptionFormat, const TMetaClass& aMetaClass)
{
    TClassifierMapObjectsProcessor::ProcessLayerClass(aClassCaptionFormat, aMetaClass);
    // Compaction runs only when the number of entries differs from the count left by the last
    // compaction.
    if (FLogs.Count() != FLastLogCount) {
        FLogs.RemoveEmpty();
        FLastLogCount = FLogs.Count();
    }
}

} // namespace Plankat
