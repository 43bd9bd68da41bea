/*
 * Turns the raw host values of an object's status and regional status fields into enum values and,
 * for each drawn shape, passes them with the shape's painters to the class style set. Each
 * TFieldAddress is resolved once, when the modifier is built from the class's status fields. Each
 * TSpaceObject fetches the shape's semantic data on the first field read and keeps it. The default
 * modifier reads no fields and passes unknown status and level.
 */
#include "plankat/hostbuild/MetaClassStyleModifier.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/settings/ModuleParameters.h"

namespace Plankat {

TDataObjectStatus DataObjectStatusFromValue(const TZemisVariant& aValue)
{
    if (aValue.Kind() != TZemisVariant::vkInteger)
        return dosUnknown;
    int64_t v = aValue.Integer();
    // Values outside dosExisting..dosPlannedToBeEliminated, such as 0 or 7, give dosUnknown, so
    // the cast is only reached inside the range.
    return v >= dosExisting && v <= dosPlannedToBeEliminated ? TDataObjectStatus(v) : dosUnknown;
}

TDataObjectRegionStatus DataObjectRegionStatusFromValue(const TZemisVariant& aValue)
{
    if (aValue.Kind() != TZemisVariant::vkInteger)
        return dorsUnknown;
    // Several codes fold into one level: 3, 4 and 5 all draw as local.
    switch (aValue.Integer()) {
    case 1:
        return dorsFederal;
    case 2:
        return dorsRegional;
    case 3:
    case 4:
    case 5:
        return dorsLocal;
    default:
        return dorsUnknown;
    }
}

TZemisVariant TSpaceObject::GetFieldValue(const std::string& aTable, const std::string& aField) const
{
    if (aField.empty())
        return {};
    // The semantic data is kept in the mutable member, so the status read and the regional read of
    // one ModifyStyle share one fetch.
    if (!FSemData)
        FSemData = FZemisShape.SemData();
    return FSemData->GetValue(aTable, aField, 0);
}

// The host names the table its objects carry: the bound host table's name, else the name the
// builder gives it.
TMetaClassStyleModifier::TFieldAddress::TFieldAddress(TMetaSemTableFieldPtr aField) : Field(std::move(aField))
{
    if (!Field)
        return;
    // An empty FName falls back to the caption as the field name.
    Name = Field->FName.empty() ? Field->FCaption : Field->FName;
    if (const TMetaSemTable* table = Field->SemTable()) {
        // Table stays empty when the field belongs to no semantic table.
        auto host = std::dynamic_pointer_cast<IZemisSemTable>(table->FZemisLink->FObject);
        Table = host ? host->Name() : table->FName;
    }
}

TMetaClassStyleModifier::TMetaClassStyleModifier(TMetaClassPtr aMetaClass, TMetaClassStylesPtr aMetaClassStyles)
    : FMetaClass(std::move(aMetaClass)), FMetaClassStyles(std::move(aMetaClassStyles)),
      FStatusField(FMetaClass ? FMetaClass->FindStatusField(true) : nullptr),
      FRegionalStatusField(FMetaClass ? FMetaClass->FindRegionalStatusField(true) : nullptr)
{
}

void TMetaClassStyleModifier::ModifyStyle(const TModuleParameters& aParameters, const TSpaceObject& aSpaceObject,
                                          TDataObjectStatuses anObjectStatusFilter)
{
    TDataObjectRegionStatus region =
        DataObjectRegionStatusFromValue(aSpaceObject.GetFieldValue(FRegionalStatusField.Table, FRegionalStatusField.Name));
    // A class without a status field counts as existing, so only the level can then be unknown;
    // for example, no status field and region code 2 give dosExisting with dorsRegional.
    TDataObjectStatus status = FStatusField.Field
        ? DataObjectStatusFromValue(aSpaceObject.GetFieldValue(FStatusField.Table, FStatusField.Name))
        : dosExisting;
    if (status == dosUnknown && region == dorsUnknown)
        return;
    auto painters = aSpaceObject.GetPainters();
    // When the status is unknown but the level is known, the filter is checked for dosUnknown; a
    // status outside the filter empties the painters, so the shape is not drawn at all.
    if (anObjectStatusFilter.Contains(status))
        FMetaClassStyles->Modify(aParameters, status, region, *painters);
    else
        painters->Clear();
}

TDefaultMetaClassStyleModifier::TDefaultMetaClassStyleModifier()
    : TMetaClassStyleModifier(nullptr, std::make_shared<TDefaultMetaClassStyle>())
{
}

void TDefaultMetaClassStyleModifier::ModifyStyle(const TModuleParameters& aParameters, const TSpaceObject& aSpaceObject,
                                                 TDataObjectStatuses)
{
    // The status filter is ignored here: every shape goes through the default style with unknown
    // status and level.
    FMetaClassStyles->Modify(aParameters, dosUnknown, dorsUnknown, *aSpaceObject.GetPainters());
}

} // namespace Plankat
