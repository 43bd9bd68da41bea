/*
 * Implements the format and reference lists and the reference object built around its
 * TCoordinateReferenceDef. Comparisons and lookups pass to the description, so two references
 * match when their trimmed format, parameters and axis flag match. Lists search from the front and
 * return the first match. JSON reading and writing also go through the description alone, so
 * Description and Data never reach JSON.
 */
#include "plankat/crs/CoordinateReference.h"

#include "plankat/crs/json/JSONValue.h"
#include "plankat/support/Text.h"

namespace Plankat {

bool TCoordinateReferenceFormat::IsSame(const std::string& aFormatName1, const std::string& aFormatName2)
{
    return SameTextLatin(aFormatName1, aFormatName2);
}

// Appends the shared pointers themselves, so both lists then refer to the same format objects.
void TCoordinateReferenceFormatList::AddRange(const TCoordinateReferenceFormatList& aFormats)
{
    for (const auto& f : aFormats.FItems)
        FItems.push_back(f);
}

TCoordinateReferenceFormatPtr TCoordinateReferenceFormatList::FindByName(const std::string& aName) const
{
    for (const auto& f : FItems)
        if (f && f->IsSame(aName))
            return f;
    return nullptr;
}

TCoordinateReference::TCoordinateReference(const std::string& aFormat, TCoordinateReferenceType aCSType,
                                           const std::string& aParameters)
{
    FDef.Format = aFormat;
    FDef.CSType = aCSType;
    FDef.Parameters = aParameters;
}

// SetDef is virtual, so a derived reference's override sees the new description. Data is a
// shared_ptr, so both objects then hold the same attached provider data.
void TCoordinateReference::Assign(const TCoordinateReference& aCoordinateReference)
{
    if (&aCoordinateReference == this)
        return;
    SetDef(aCoordinateReference.FDef);
    Data = aCoordinateReference.Data;
    Description = aCoordinateReference.Description;
}

void TCoordinateReference::ReadFromJson(const TJSONObject& aValue)
{
    FDef.Clear();
    FDef.ReadFromJson(aValue);
}

void TCoordinateReference::WriteToJson(TJSONObject& aValue) { FDef.WriteToJson(aValue); }

// The copy is built as a base TCoordinateReference, and its Data points at the same attached
// object as the original's.
TCoordinateReferencePtr TCoordinateReference::Clone() const
{
    auto result = std::make_shared<TCoordinateReference>(FDef);
    result->Data = Data;
    result->Description = Description;
    return result;
}

// Data stays attached; only the description and Description are reset.
void TCoordinateReference::Clear()
{
    FDef.Clear();
    Description.clear();
}

// The null check comes before the identity check, so a null reference is not the same even as
// itself.
bool TCoordinateReference::IsSame(const TCoordinateReference* aCoordinateSystem) const
{
    if (IsNull() || !aCoordinateSystem)
        return false;
    if (aCoordinateSystem == this)
        return true;
    return FDef.IsSame(aCoordinateSystem->FDef);
}

bool TCoordinateReference::IsSame(const TCoordinateReferenceDef& aCoordinateSystemDef) const
{
    return !IsNull() && FDef.IsSame(aCoordinateSystemDef);
}

int TCoordinateReferenceList::IndexOfByDef(const TCoordinateReferenceDef& aDef) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] && FItems[i]->IsSame(aDef))
            return int(i);
    return -1;
}

TCoordinateReferencePtr TCoordinateReferenceList::FindByDef(const TCoordinateReferenceDef& aDef) const
{
    int i = IndexOfByDef(aDef);
    return i < 0 ? nullptr : FItems[size_t(i)];
}

// The built description keeps SwitchXY false, so only items without the axis exchange can match.
TCoordinateReferencePtr TCoordinateReferenceList::FindByDef(const std::string& aFormat, const std::string& aParameters) const
{
    TCoordinateReferenceDef def;
    def.Format = aFormat;
    def.Parameters = aParameters;
    return FindByDef(def);
}

void TCoordinateReferenceList::ReadFromJson(const TJSONArray& aValue)
{
    FItems.clear();
    TJSONArray items = aValue;
    for (int i = 0; i < items.Count(); ++i) {
        auto reference = std::make_shared<TCoordinateReference>();
        FItems.push_back(reference);
        reference->ReadFromJson(items.Items(i).AsObject());
    }
}

void TCoordinateReferenceList::WriteToJson(TJSONArray& aValue) const
{
    aValue.Clear();
    for (const auto& reference : FItems)
        reference->WriteToJson(aValue.Add().AsObject());
}

} // namespace Plankat
