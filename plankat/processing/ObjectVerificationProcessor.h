#pragma once
// Checking every map object of the classifier's layers against its class: geometry form, mandatory
// fields, GLOBALID and CLASSID. Changes nothing; findings are kept per object until the next run.
#include "plankat/processing/ClassifierMapObjectsProcessor.h"

#include <map>

namespace Plankat {

// The findings for one object, in the order found.
class TVerifyObjectLog {
public:
    TVerifyObjectLog(std::string anId, TMetaClassPtr aMetaClass) : FID(std::move(anId)), FMetaClass(std::move(aMetaClass)) {}

    std::string FID;
    TMetaClassPtr FMetaClass; // the class the object was checked against
    std::vector<std::string> FLog;

    void Add(const std::string& aMessage) { FLog.push_back(aMessage); }
    void Add(const std::string& aMessage, const std::vector<FmtArg>& anArgs) { FLog.push_back(Format(aMessage, anArgs)); }
    bool IsEmpty() const { return FLog.empty(); }
    std::string LogToString(const std::string& aSeparator) const;
};
using TVerifyObjectLogPtr = std::shared_ptr<TVerifyObjectLog>;

// Findings by object id, in id order (Latin letters case-insensitive).
class TVerifyObjectsLog {
public:
    void Clear() { FLogs.clear(); }
    int Count() const { return int(FLogs.size()); }
    // In id order; raises EListError outside 0..Count-1.
    const TVerifyObjectLog& GetObjectLog(int anIndex) const;
    // The entry of the id, or a new one for the class.
    TVerifyObjectLog& EnsureObjectLog(const TMetaClass& aMetaClass, const std::string& anObjectId);
    // Deletes the entries without findings.
    void RemoveEmpty();
    // Raises "Ошибка доступа TVerifyObjectsLog, не установлена связь с Земис" when anApp is null.
    void CheckZemisActive(const ZPtr<IZemisApplication>& anApp) const;

private:
    struct TLess {
        bool operator()(const std::string& a, const std::string& b) const { return CompareTextLatin(a, b) < 0; }
    };
    std::map<std::string, TVerifyObjectLogPtr, TLess> FLogs;
    mutable std::vector<const TVerifyObjectLog*> FOrder; // index cache, rebuilt on demand
    mutable bool FOrderValid = false;
};

class TVerifyObjectMapObjectsProcessor : public TMapObjectsProcessor {
public:
    explicit TVerifyObjectMapObjectsProcessor(TVerifyObjectsLog& aLog) : FLog(aLog) {}

protected:
    TVerifyObjectsLog& FLog;
};

// Shapes against the geometry form of the class they were drawn with.
class TVerifyObjectGeometry : public TVerifyObjectMapObjectsProcessor {
public:
    using TVerifyObjectMapObjectsProcessor::TVerifyObjectMapObjectsProcessor;
    bool TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject) override;
};

// Host tables, mandatory fields, GLOBALID and CLASSID. A missing GLOBALID or CLASSID field raises.
class TVerifyObjectSemData : public TVerifyObjectMapObjectsProcessor {
public:
    using TVerifyObjectMapObjectsProcessor::TVerifyObjectMapObjectsProcessor;
    bool TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject) override;
};

class TObjectVerificationProcessor : public TClassifierMapObjectsProcessor {
public:
    explicit TObjectVerificationProcessor(TZemisAPIHelper* anAPIHelper);

    // One run over every layer: the findings of the previous run are forgotten first.
    void Process(TTaskExecution& aTaskExecution);

    const TVerifyObjectsLog& Logs() const { return FLogs; }
    int ProcessedObjects() const { return FProcessedObjects; }
    void ProcessLayerClass(const std::string& aClassCaptionFormat, const TMetaClass& aMetaClass) override;

private:
    TVerifyObjectsLog FLogs;
    int FProcessedObjects = 0;
    int FLastLogCount = 0;
};

} // namespace Plankat
