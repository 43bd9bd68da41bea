#pragma once
// Filling the two system fields of every classifier object: a new GLOBALID where it is empty or
// malformed, the class code in CLASSID where it is empty or differs from the class.
#include "plankat/processing/ClassifierMapObjectsProcessor.h"

namespace Plankat {

// A new random identifier in the form GLOBALID holds: 36 upper-case characters 8-4-4-4-12, no braces.
std::string NewGlobalID();

class TFillObjectProcessor : public TMapObjectsProcessor {
public:
    bool FFillFailed = true; // replace values that break the rule
    bool FFillEmpty = true;  // fill empty values
};

class TFillGUIDObjectProcessor : public TFillObjectProcessor {
public:
    // True once the field is found; raises when the class has no GLOBALID field or host table.
    bool TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject) override;
};

class TFillClassIDObjectProcessor : public TFillObjectProcessor {
public:
    bool TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject) override;
};

class TAutoFillObjectsProcessor : public TClassifierMapObjectsProcessor {
public:
    explicit TAutoFillObjectsProcessor(TZemisAPIHelper* anAPIHelper);

    TFillGUIDObjectProcessor* FGUIDObjectProcessor;       // owned by FProcessors
    TFillClassIDObjectProcessor* FClassIDObjectProcessor; // owned by FProcessors
    int FReadedObjetcs = 0;
    int FProcessedObjects = 0;
    int FModifiedObjects = 0; // stored changes only

    // One run over every layer; the counts of the run are copied however it ends.
    void Process(TTaskExecution& aTaskExecution);
    // "Обработано объектов: %d", "Проанализировано объектов: %d", "Модифицировано объектов: %d".
    std::vector<std::string> SummaryLines() const;
};

} // namespace Plankat
