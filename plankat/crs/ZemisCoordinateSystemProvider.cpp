/*
 * Supports the "MSK" coordinate-system format, whose parameters text is JSON holding a "Zones"
 * array; each zone is a coordinate reference with its own bounding box. The provider recognises
 * the format, builds a TMSKCoordinateReference from a definition and has the catalog test every
 * zone. A transformation out of such a system keeps one catalog transformation per zone and picks,
 * for each point, a zone whose bounds contain it. Transformations into such a system are refused,
 * and the provider turns exceptions into its last-error text and a false result.
 */
#include "plankat/crs/ZemisCoordinateSystemProvider.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/json/JSONText.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
const char* kMSK = "MSK";
}

// ---- TZemisCoordinateReference ----

std::shared_ptr<TZemisCoordinateReference> TZemisCoordinateReference::CreateFrom(const TCoordinateReferenceDef& aDef)
{
    // Only "MSK" definitions are accepted, and each becomes a TMSKCoordinateReference.
    if (!IsZemisCoordinateSystem(aDef))
        throw ECriticalCoordinateSystemError();
    auto reference = std::make_shared<TMSKCoordinateReference>();
    reference->SetDef(aDef);
    return reference;
}

bool TZemisCoordinateReference::IsZemisCoordinateSystem(const TCoordinateReferenceDef& aDef) { return aDef.IsSameFormat(kMSK); }

void TZemisCoordinateReference::ReadFromJson(const TJSONObject& aValue)
{
    // The zone list is rebuilt from the parameters text just read, so zones and text agree after
    // loading.
    TCoordinateReference::ReadFromJson(aValue);
    BuildFromParameters();
}

void TZemisCoordinateReference::WriteToJson(TJSONObject& aValue)
{
    // The parameters text is regenerated from the zone list before writing, so the zones are what
    // gets saved.
    UpdateParameters();
    TCoordinateReference::WriteToJson(aValue);
}

void TZemisCoordinateReference::SetDef(const TCoordinateReferenceDef& aDef)
{
    TCoordinateReference::SetDef(aDef);
    BuildFromParameters();
}

// ---- TMSKCoordinateReference ----

TCoordinateReferencePtr TMSKCoordinateReference::Clone() const
{
    auto result = std::make_shared<TMSKCoordinateReference>();
    result->Assign(*this);
    return result;
}

void TMSKCoordinateReference::Test(TCoordinateSystemCatalog& aCatalog)
{
    for (const auto& zone : FCoordinateReferences.Items())
        aCatalog.TestCoordinateSystem(zone->Def());
}

void TMSKCoordinateReference::BuildFromParameters()
{
    FCoordinateReferences.Clear();
    // Blank parameters give an empty zone list without any parsing.
    if (Trim(FDef.Parameters).empty())
        return;
    TJSONValue root;
    JSONFromText(FDef.Parameters, root);
    FCoordinateReferences.ReadFromJson(root.AsObject().GetValue("Zones").AsArray());
}

void TMSKCoordinateReference::UpdateParameters()
{
    TJSONValue root;
    FCoordinateReferences.WriteToJson(root.AsObject().Ensure("Zones").AsArray());
    FDef.Parameters = JSONToText(root);
}

TCoordinateTransformationPtr TMSKCoordinateReference::CreateTransformationTo(TCoordinateSystemCatalog& aCatalog,
                                                                             const TCoordinateReferenceDef& aTarget)
{
    // A clone is passed, so the transformation holds its own reference object rather than this
    // one.
    auto self = std::static_pointer_cast<TMSKCoordinateReference>(Clone());
    return std::make_shared<TMSKCoordinateTransformation>(aCatalog, self, aTarget);
}

TCoordinateTransformationPtr TMSKCoordinateReference::CreateTransformationFrom(TCoordinateSystemCatalog&,
                                                                               const TCoordinateReferenceDef& aSource)
{
    // Transforming into an MSK system is not supported; this always throws, naming both systems.
    throw ECoordinateSystemError(
        Plankat::Format("Не возможно построить преобразования из \"%s\" в \"%s\"", {aSource.Caption, FDef.Caption}));
}

// ---- TMSKCoordinateTransformation ----

TMSKCoordinateTransformation::TMSKCoordinateTransformation(TCoordinateSystemCatalog& aCatalog,
                                                           std::shared_ptr<TMSKCoordinateReference> aSource,
                                                           const TCoordinateReferenceDef& aTarget)
    : TCoordinateTransformation(aSource, std::make_shared<TCoordinateReference>(aTarget))
{
    // Four parallel vectors are filled, indexed by zone position. An exception is thrown when
    // there are no zones, when a zone has no bounding box, or when the catalog reports an error; a
    // catalog warning is accepted.
    const auto& zones = aSource->Zones().Items();
    if (zones.empty())
        throw ECoordinateSystemTransformerError(
            Plankat::Format("Не заданы зоны координатной системы \"%s\"", {aSource->Caption()}));
    for (const auto& zone : zones) {
        if (!zone->BoundingBoxValid())
            throw ECoordinateSystemTransformerError(Plankat::Format("Не заданы границы зоны \"%s\" для координатной системы \"%s\"",
                                                           {zone->Caption(), aSource->Caption()}));
        TCoordinateTransformationPtr transformation;
        TFunctionResult result = aCatalog.TryCreateTransformation(zone->Def(), aTarget, transformation);
        if (result.IsError())
            throw ECoordinateSystemTransformerError(result.Message);
        TCSScopeBounds bounds;
        bounds.BuildFromRect(zone->BoundingBox());
        // These are the zone's bounds carried into the target system. TryInverseTransformRect uses
        // them to find a point's zone, and skips any zone whose bounds could not be transformed.
        TCSScopeBounds inverse = bounds;
        bool inverseValid = transformation->TryTransformScopeBounds(inverse);
        FTransformations.push_back(transformation);
        FZoneBounds.push_back(bounds);
        FInverseZoneBounds.push_back(inverse);
        FInverseZoneBoundsValid.push_back(inverseValid);
    }
}

std::string TMSKCoordinateTransformation::NoZoneMessage() const
{
    return Plankat::Format("Для точки координатной системы \"%s\" не найдено соотвествующее преобразование", {FSource->Caption()});
}

int TMSKCoordinateTransformation::FindZone(const TCSPoint& aPoint)
{
    // The zone matched last is tried first. With overlapping zones 0 and 1, a point in both stays
    // in 1 if 1 matched last, and otherwise goes to 0, the first in list order.
    if (FLastZone >= 0 && FZoneBounds[size_t(FLastZone)].IsContains(aPoint))
        return FLastZone;
    for (size_t i = 0; i < FZoneBounds.size(); ++i)
        if (FZoneBounds[i].IsContains(aPoint)) {
            FLastZone = int(i);
            return FLastZone;
        }
    return -1;
}

bool TMSKCoordinateTransformation::TryTransformPoint(TCSPoint& aPoint, std::string& anErrorMessage)
{
    int zone = FindZone(aPoint);
    if (zone < 0) {
        anErrorMessage = NoZoneMessage();
        return false;
    }
    return FTransformations[size_t(zone)]->TryTransformPoint(aPoint, anErrorMessage);
}

bool TMSKCoordinateTransformation::TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess,
                                                      std::string& anErrorMessage)
{
    if (aPoints.empty())
        return true;
    // Every point starts as failed; only points written back below are set to 1.
    aSuccess.assign(aPoints.size(), 0);
    // Zones of the points up to the first point outside every zone.
    std::vector<int> zones;
    zones.reserve(aPoints.size());
    bool result = true;
    for (const TCSPoint& p : aPoints) {
        int zone = FindZone(p);
        // Lookup stops at the first point outside every zone. That point and all later ones stay
        // untransformed and marked 0, and the result is false.
        if (zone < 0) {
            anErrorMessage = NoZoneMessage();
            result = false;
            break;
        }
        zones.push_back(zone);
    }
    // One batch per zone; a point is written back only when its own transformation succeeded.
    for (size_t z = 0; z < FTransformations.size(); ++z) {
        std::vector<size_t> indices;
        for (size_t i = 0; i < zones.size(); ++i)
            if (zones[i] == int(z))
                indices.push_back(i);
        if (indices.empty())
            continue;
        TCSPointArray batch;
        batch.reserve(indices.size());
        for (size_t i : indices)
            batch.push_back(aPoints[i]);
        TCSBooleanArray success;
        std::string message;
        bool ok = FTransformations[z]->TryTransformPoints(batch, success, message);
        for (size_t k = 0; k < indices.size(); ++k) {
            // Per-point flags are used when the step returned one per point; otherwise the step's
            // overall result applies to the whole batch.
            bool pointOk = success.size() == batch.size() ? success[k] != 0 : ok;
            if (pointOk) {
                aPoints[indices[k]] = batch[k];
                aSuccess[indices[k]] = 1;
            }
        }
    }
    // The result reflects only the zone lookup; a batch failure shows only in aSuccess and in the
    // unchanged points.
    return result;
}

bool TMSKCoordinateTransformation::TryTransformRect(TCSRect& aRect, std::string& anErrorMessage)
{
    // Only the two stored corners are transformed, each through its own zone, and Normalize
    // restores their order afterwards. The caller's rectangle changes only if both corners
    // succeed.
    TCSPoint a = aRect.P1, b = aRect.P2;
    if (!TryTransformPoint(a, anErrorMessage) || !TryTransformPoint(b, anErrorMessage))
        return false;
    aRect.P1 = a;
    aRect.P2 = b;
    aRect.Normalize();
    return true;
}

bool TMSKCoordinateTransformation::TryInverseTransformRect(TCSRect& aRect, std::string&)
{
    TCSPoint corners[2] = {aRect.P1, aRect.P2};
    for (TCSPoint& corner : corners) {
        bool done = false;
        // Zones are tried in order until one whose transformed bounds contain the corner also
        // inverts it; a containing zone that fails to invert lets the next one try.
        for (size_t i = 0; i < FTransformations.size() && !done; ++i)
            if (FInverseZoneBoundsValid[i] && FInverseZoneBounds[i].IsContains(corner))
                done = FTransformations[i]->TryInverseTransformPoint(corner);
        if (!done)
            return false;
    }
    aRect.P1 = corners[0];
    aRect.P2 = corners[1];
    aRect.Normalize();
    return true;
}

// ---- TZemisCoordinateSystemProvider ----

TZemisCoordinateSystemProvider::TZemisCoordinateSystemProvider(TCoordinateSystemCatalog* aCatalog)
    : TCoordinateSystemProvider("Zemis.Zemis"), FCatalog(aCatalog)
{
    FFormats.Add(std::make_shared<TCoordinateReferenceFormat>(
        kMSK, "Формат МСК",
        "Формат описывающий параметры систем координат МСК, в котором можно задать параметры проекций для каждой из зон МСК"));
}

TCoordinateSystemCatalog& TZemisCoordinateSystemProvider::Catalog()
{
    // A provider without a catalog can still list its format, but throws on anything that needs
    // the catalog.
    if (!FCatalog)
        throw ECriticalCoordinateSystemError();
    return *FCatalog;
}

void TZemisCoordinateSystemProvider::LoadCoordinateReferenceFormats(TCoordinateReferenceFormatList& aFormats)
{
    aFormats.AddRange(FFormats);
}

bool TZemisCoordinateSystemProvider::TryCreateCoordinateReference(const TCoordinateReferenceDef& aDef,
                                                                  TCoordinateReferencePtr& aReference)
{
    FLastError.clear();
    aReference.reset();
    if (!TZemisCoordinateReference::IsZemisCoordinateSystem(aDef)) {
        FLastError = Plankat::Format("Не поддерживаемый формат \"%s\" описания координатной системы", {aDef.Format});
        return false;
    }
    try {
        // The format was checked just above, so what can throw here is parsing the zones and the
        // catalog's test of each zone.
        auto reference = TZemisCoordinateReference::CreateFrom(aDef);
        reference->BuildFromParameters();
        reference->Test(Catalog());
        // aReference is set only after every zone passed, so on failure it stays empty.
        aReference = reference;
        return true;
    } catch (const std::exception& e) {
        FLastError = e.what();
        return false;
    }
}

bool TZemisCoordinateSystemProvider::TryCreateCoordinateTransformation(const TCoordinateReferenceDef& aSource,
                                                                       const TCoordinateReferenceDef& aTarget,
                                                                       TCoordinateTransformationPtr& aTransformation)
{
    FLastError.clear();
    aTransformation.reset();
    try {
        // An MSK source is preferred. If only the target is MSK, CreateTransformationFrom throws
        // and its message lands in FLastError.
        if (TZemisCoordinateReference::IsZemisCoordinateSystem(aSource))
            aTransformation = TZemisCoordinateReference::CreateFrom(aSource)->CreateTransformationTo(Catalog(), aTarget);
        else if (TZemisCoordinateReference::IsZemisCoordinateSystem(aTarget))
            aTransformation = TZemisCoordinateReference::CreateFrom(aTarget)->CreateTransformationFrom(Catalog(), aSource);
        else
            FLastError = "Не поддерживаемое преобразования СК";
    } catch (const std::exception& e) {
        FLastError = e.what();
    }
    return aTransformation != nullptr;
}

} // namespace Plankat
