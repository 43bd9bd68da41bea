#pragma once
// What the facade does for one drawn shape: reads the object's status and level through the host's
// drawing-time view of its semantic data and lets the class style set change the painters.
#include "plankat/classifier/MetaClass.h"
#include "plankat/classifier/MetaClassStyles.h"
#include "plankat/host/ZemisAPI.h"

#include <memory>

namespace Plankat {

class TModuleParameters;

// The status of a status field's value: 1 to 4; anything else (other numbers, null, text, floats) is
// not known.
TDataObjectStatus DataObjectStatusFromValue(const TZemisVariant& aValue);
// The level of a regional status field's value: 1 federal, 2 regional, 3 to 5 local; anything else is
// not known.
TDataObjectRegionStatus DataObjectRegionStatusFromValue(const TZemisVariant& aValue);

// A shape being drawn and the class of its style (none for a style of no class). Lives for one call.
class TSpaceObject {
public:
    TSpaceObject(const TMetaClass* aClass, IZemisShapeView& aShape) : FClass(aClass), FZemisShape(aShape) {}

    std::string ClassId() const { return FClass ? FClass->FId : std::string(); }
    std::string ObjectId() const { return FZemisShape.ObjectID(); }
    ZPtr<IZemisPainters> GetPainters() const { return FZemisShape.Painters(); }
    // The value of a field of the drawn object (record 0), addressed by host table and field name;
    // null for an empty field name.
    TZemisVariant GetFieldValue(const std::string& aTable, const std::string& aField) const;

private:
    const TMetaClass* FClass;
    IZemisShapeView& FZemisShape;
    mutable ZPtr<IZemisSemData> FSemData; // asked of the shape once
};

class TMetaClassStyleModifier {
public:
    TMetaClassStyleModifier(TMetaClassPtr aMetaClass, TMetaClassStylesPtr aMetaClassStyles);
    virtual ~TMetaClassStyleModifier() = default;

    const TMetaClassPtr& MetaClass() const { return FMetaClass; }
    const TMetaClassStylesPtr& MetaClassStyles() const { return FMetaClassStyles; }

    // Neither status nor level known: the painters stay as they are. Otherwise an object whose status
    // (not known when only the level is; existing for a class without a status field) is in the
    // filter is drawn as the set says, any other object not at all (its painters are emptied).
    virtual void ModifyStyle(const TModuleParameters& aParameters, const TSpaceObject& aSpaceObject,
                             TDataObjectStatuses anObjectStatusFilter);

protected:
    TMetaClassPtr FMetaClass;
    TMetaClassStylesPtr FMetaClassStyles;
    // Where a status field's values are found on the host's objects.
    struct TFieldAddress {
        TMetaSemTableFieldPtr Field;
        std::string Table; // the host table's name
        std::string Name;  // the field's name; empty without a field
        explicit TFieldAddress(TMetaSemTableFieldPtr aField);
    };
    TFieldAddress FStatusField;
    TFieldAddress FRegionalStatusField;
};

// For shapes of styles without a set: rescaling only, whatever the object's status.
class TDefaultMetaClassStyleModifier : public TMetaClassStyleModifier {
public:
    TDefaultMetaClassStyleModifier();
    void ModifyStyle(const TModuleParameters& aParameters, const TSpaceObject& aSpaceObject,
                     TDataObjectStatuses anObjectStatusFilter) override;
};

} // namespace Plankat
