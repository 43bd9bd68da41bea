#pragma once
// The host's own zoned format "MSK": a coordinate system made of zones, each zone a full description
// in any other format with its bounding box. Points go through the transformation of the zone that
// contains them.
#include "plankat/crs/CoordinateSystemProvider.h"

namespace Plankat {

class TCoordinateSystemCatalog;

class TZemisCoordinateReference : public TCoordinateReference {
public:
    using TCoordinateReference::TCoordinateReference;
    // A reference of the host format for the description; ECriticalCoordinateSystemError for another format.
    static std::shared_ptr<TZemisCoordinateReference> CreateFrom(const TCoordinateReferenceDef& aCoordinateReferenceDef);
    static bool IsZemisCoordinateSystem(const TCoordinateReferenceDef& aCoordinateReferenceDef);

    void ReadFromJson(const TJSONObject& aValue) override;
    void WriteToJson(TJSONObject& aValue) override;
    void SetDef(const TCoordinateReferenceDef& aCoordinateSystemDef) override;

    virtual void Test(TCoordinateSystemCatalog& aCatalog) = 0;
    virtual void BuildFromParameters() = 0;
    virtual void UpdateParameters() = 0;
    virtual TCoordinateTransformationPtr CreateTransformationTo(TCoordinateSystemCatalog& aCatalog,
                                                                const TCoordinateReferenceDef& aTarget) = 0;
    virtual TCoordinateTransformationPtr CreateTransformationFrom(TCoordinateSystemCatalog& aCatalog,
                                                                  const TCoordinateReferenceDef& aSource) = 0;
};

class TMSKCoordinateReference : public TZemisCoordinateReference {
public:
    using TZemisCoordinateReference::TZemisCoordinateReference;
    TCoordinateReferencePtr Clone() const override;
    void Test(TCoordinateSystemCatalog& aCatalog) override;
    // Parameters: {"Zones": [reference, ...]}; blank parameters give no zones.
    void BuildFromParameters() override;
    void UpdateParameters() override;
    TCoordinateTransformationPtr CreateTransformationTo(TCoordinateSystemCatalog& aCatalog,
                                                        const TCoordinateReferenceDef& aTarget) override;
    TCoordinateTransformationPtr CreateTransformationFrom(TCoordinateSystemCatalog& aCatalog,
                                                          const TCoordinateReferenceDef& aSource) override;

    TCoordinateReferenceList& Zones() { return FCoordinateReferences; }
    const TCoordinateReferenceList& Zones() const { return FCoordinateReferences; }

private:
    TCoordinateReferenceList FCoordinateReferences;
};

// From a zoned system to any target: each zone has its own transformation; the last used zone is
// tried first.
class TMSKCoordinateTransformation : public TCoordinateTransformation {
public:
    TMSKCoordinateTransformation(TCoordinateSystemCatalog& aCatalog, std::shared_ptr<TMSKCoordinateReference> aSource,
                                 const TCoordinateReferenceDef& aTarget);
    bool TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess, std::string& anErrorMessage) override;
    bool TryTransformPoint(TCSPoint& aPoint, std::string& anErrorMessage) override;
    bool TryTransformRect(TCSRect& aRect, std::string& anErrorMessage) override;
    bool TryInverseTransformRect(TCSRect& aRect, std::string& anErrorMessage) override;

    // Index of the zone whose bounds contain the point (the last used zone first), or -1.
    int FindZone(const TCSPoint& aPoint);
    int LastZone() const { return FLastZone; }

private:
    std::string NoZoneMessage() const;
    std::vector<TCoordinateTransformationPtr> FTransformations;
    std::vector<TCSScopeBounds> FZoneBounds;
    std::vector<TCSScopeBounds> FInverseZoneBounds;
    std::vector<bool> FInverseZoneBoundsValid;
    int FLastZone = -1;
};

class TZemisCoordinateSystemProvider : public TCoordinateSystemProvider {
public:
    explicit TZemisCoordinateSystemProvider(TCoordinateSystemCatalog* aCatalog);
    void DetachCatalog() { FCatalog = nullptr; }

    void Initialize() override { FLastError.clear(); }
    void LoadCoordinateReferenceFormats(TCoordinateReferenceFormatList& aFormats) override;
    void LoadCoordinateReferences(TCoordinateReferenceList&) override {}
    void LoadCoordinateTransformations(TCoordinateTransformationList&) override {}
    bool TryCreateCoordinateReference(const TCoordinateReferenceDef& aDef, TCoordinateReferencePtr& aReference) override;
    bool TryCreateCoordinateTransformation(const TCoordinateReferenceDef& aSource, const TCoordinateReferenceDef& aTarget,
                                           TCoordinateTransformationPtr& aTransformation) override;
    std::string GetLastError() override { return FLastError; }

private:
    TCoordinateSystemCatalog& Catalog();
    TCoordinateSystemCatalog* FCatalog;
    TCoordinateReferenceFormatList FFormats;
    std::string FLastError;
};

} // namespace Plankat
