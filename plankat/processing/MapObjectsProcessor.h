#pragma once
// Base of the per-object steps of the walker over the classifier's layers, with the helpers they
// share: field lookup, value reading, identifier syntax and class-code comparison.
#include "plankat/classifier/MetaClass.h"
#include "plankat/host/ZemisAPI.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Plankat {

class TMapObjectsProcessor {
public:
    TMapObjectsProcessor();
    virtual ~TMapObjectsProcessor();
    TMapObjectsProcessor(const TMapObjectsProcessor&) = delete;
    TMapObjectsProcessor& operator=(const TMapObjectsProcessor&) = delete;

    // True when the step handled the object of the class. An exception skips the object's later steps.
    virtual bool TryProcessMapObject(const TMetaClass& aMetaClass, IZemisMapObject& aMapObject) = 0;

    // A GUID of 8-4-4-4-12 hexadecimal digits, with or without braces, either letter case, and nothing
    // else; false for an empty or shorter text and for null.
    bool IsGuidValid(std::string_view aValue) const;
    bool IsGuidValid(const std::string& aValue) const { return IsGuidValid(std::string_view(aValue)); }
    bool IsGuidValid(const char* aValue) const { return IsGuidValid(std::string_view(aValue)); }
    bool IsGuidValid(const TZemisVariant& aValue) const;

    // The field of the class (own tables first, then the ancestors'). Raises "Для класса \"%s\" не
    // найдено поле \"%s\"" or, when its table has no live host table, "Для класса \"%s\" не найдена
    // семантическая таблица \"%s\"".
    TMetaSemTableFieldPtr FindFieldOrRaise(const TMetaClass& aMetaClass, const std::string& aName) const;
    // The object's value of the field in the first record.
    TZemisVariant ReadFieldValue(const TMetaSemTableField& aField, IZemisMapObject& aMapObject) const;
    // Writes the first record's value of the field.
    void WriteFieldValue(const TMetaSemTableField& aField, IZemisMapObject& aMapObject, const TZemisVariant& aValue) const;
    // The value's text equals the class code, Latin letters case-insensitive; never for null.
    static bool IsClassCode(const TMetaClass& aMetaClass, const TZemisVariant& aValue);
    // Raises "Ошибка доступа %s, не установлена связь с Земис" without a host application.
    void CheckZemisActive(const ZPtr<IZemisApplication>& anApp) const;

private:
    // Host table name of the field's table (the field's table is bound when this is called).
    const std::string& HostTableName(const TMetaSemTableField& aField) const;
    mutable std::unordered_map<const TMetaSemTable*, std::pair<ZPtr<IZemisUnknown>, std::string>> FTableNames;

    struct TPatterns;
    std::unique_ptr<TPatterns> FGuidTesters;
};

} // namespace Plankat
