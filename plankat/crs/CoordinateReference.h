#pragma once
// Coordinate-system objects: formats, references (a description with a provider's data attached)
// and their lists. Objects are shared through std::shared_ptr; lists hold one reference per item.
#include "plankat/crs/CoordinateReferenceDef.h"
#include "plankat/support/Exceptions.h"

#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class TJSONArray;
class TJSONObject;

// An impossible state of coordinate-system objects: "Не известная ошибка".
class ECriticalCoordinateSystemError : public Exception {
public:
    ECriticalCoordinateSystemError() : Exception("Не известная ошибка") {}
    using Exception::Exception;
};

class TCoordinateReferenceFormat {
public:
    TCoordinateReferenceFormat(std::string aName, std::string aCaption, std::string aDescription)
        : Name(std::move(aName)), Caption(std::move(aCaption)), Description(std::move(aDescription)) {}
    bool IsSame(const std::string& aFormatName) const { return IsSame(Name, aFormatName); }
    static bool IsSame(const std::string& aFormatName1, const std::string& aFormatName2);
    TCoordinateReferenceFormatDef Def() const { return {Name, Caption, Description}; }

    std::string Name;
    std::string Caption;
    std::string Description;
};
using TCoordinateReferenceFormatPtr = std::shared_ptr<TCoordinateReferenceFormat>;

class TCoordinateReferenceFormatList {
public:
    void Add(TCoordinateReferenceFormatPtr aFormat) { FItems.push_back(std::move(aFormat)); }
    void AddRange(const TCoordinateReferenceFormatList& aFormats);
    TCoordinateReferenceFormatPtr FindByName(const std::string& aName) const;
    const std::vector<TCoordinateReferenceFormatPtr>& Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TCoordinateReferenceFormatPtr> FItems;
};

// Base of references and transformations. Data is whatever the creator attached (a provider keeps
// its handles there).
class TCSObject {
public:
    virtual ~TCSObject() = default;
    std::shared_ptr<void> Data;
};

class TCoordinateReference;
using TCoordinateReferencePtr = std::shared_ptr<TCoordinateReference>;

class TCoordinateReference : public TCSObject {
public:
    TCoordinateReference() = default;
    TCoordinateReference(const std::string& aFormat, TCoordinateReferenceType aCSType, const std::string& aParameters);
    explicit TCoordinateReference(const TCoordinateReferenceDef& aDef) : FDef(aDef) {}

    virtual std::string GetCaption() const { return FDef.Caption; }
    // Copies the description, Data and Description.
    virtual void Assign(const TCoordinateReference& aCoordinateReference);
    virtual void ReadFromJson(const TJSONObject& aValue);
    virtual void WriteToJson(TJSONObject& aValue);
    virtual TCoordinateReferencePtr Clone() const;
    virtual void SetDef(const TCoordinateReferenceDef& aCoordinateSystemDef) { FDef = aCoordinateSystemDef; }

    void Clear();
    // False for a null reference or a missing other one; true for the same object.
    bool IsSame(const TCoordinateReference* aCoordinateSystem) const;
    bool IsSame(const TCoordinateReferenceDef& aCoordinateSystemDef) const;
    bool IsNull() const { return FDef.IsNull(); }
    static bool IsNull(const TCoordinateReference* aReference) { return !aReference || aReference->IsNull(); }
    std::string ToString() const { return FDef.ToString(); }

    const TCoordinateReferenceDef& Def() const { return FDef; }
    std::string Caption() const { return GetCaption(); }
    const std::string& Format() const { return FDef.Format; }
    const std::string& Parameters() const { return FDef.Parameters; }
    TCoordinateReferenceType CSType() const { return FDef.CSType; }
    bool SwitchXY() const { return FDef.SwitchXY; }
    const TCSRect& BoundingBox() const { return FDef.FBoundingBox; }
    bool BoundingBoxValid() const { return FDef.FBoundingBoxValid; }
    std::string Description;

protected:
    TCoordinateReferenceDef FDef;
};

class TCoordinateReferenceList {
public:
    void Add(TCoordinateReferencePtr aReference) { FItems.push_back(std::move(aReference)); }
    const std::vector<TCoordinateReferencePtr>& Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
    int IndexOfByDef(const TCoordinateReferenceDef& aCoordinateSystemDef) const;
    TCoordinateReferencePtr FindByDef(const TCoordinateReferenceDef& aCoordinateSystemDef) const;
    TCoordinateReferencePtr FindByDef(const std::string& aFormat, const std::string& aParameters) const;
    // Replaces the list by one base-class reference per array item; an item that is not an object
    // fails on its missing "Format".
    void ReadFromJson(const TJSONArray& aValue);
    void WriteToJson(TJSONArray& aValue) const;

private:
    std::vector<TCoordinateReferencePtr> FItems;
};

} // namespace Plankat
