#pragma once
// The transformation export and import apply to coordinates: an affine matrix, or a coordinate-system
// transformation through a contour transformer; and the texts the two wizards show about it.
#include "plankat/crs/ContourTransformer.h"
#include "plankat/geometry/CoordSpace.h"

#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class IZemisContour;

// Export: a point that cannot be transformed passes unchanged and unreported.
class TImpExpTransformation {
public:
    TImpExpTransformation() = default;
    void Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer);
    // A transformer (both domain modes dmWarn) when there is none yet.
    TContourTransformer& EnsureTransformer();

    void Transform(TDPoint& aPoint) const;
    void Transform(double& aX, double& aY) const;
    void Transform(double aX, double aY, double& aTransformedX, double& aTransformedY) const;
    // With the affine matrix: the smallest rectangle holding the images of the four corners.
    void Transform(TDRect& aBounds) const;

    const TCoordSpace& CoordSpace() const { return FCoordSpace; }
    const TContourTransformerPtr& Transformer() const { return FTransformer; }

private:
    TCoordSpace FCoordSpace;
    TContourTransformerPtr FTransformer;
};

// Import: as export, but the last failure's message is kept in LastError.
class TCommonTransformation {
public:
    TCommonTransformation();
    // Copies the matrix; a missing transformer selects the affine path.
    void Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer);
    TContourTransformer& GetTransformer();
    const TContourTransformerPtr& TransformerPtr() const { return FTransformer; }
    void Transform(TDPoint& aPoint);
    // Clears the host contour and fills it with the transformed parts of aContour.
    void GeometryContourToZemisContour(const TContour& aContour, IZemisContour& aZemisContour, bool aChangeCoordinatesXY);

    bool HasErrors() const { return !FLastError.empty(); }
    const std::string& LastError() const { return FLastError; }
    const TCoordSpace& CoordSpace() const { return FCoordSpace; }

private:
    TCoordSpace FCoordSpace;
    TContourTransformerPtr FTransformer;
    std::string FLastError;
};

// The entries of the transformation method list of both wizards, in this order.
enum TTransformationMethod { tmAffine = 0, tmCoordinateSystem = 1 };
extern const char* const cTransformationMethodNames[2]; // "Аффинная", "По параметрам СК"

class TTransformData;
class TCoordinateSystemCatalog;

// The wizards' catalog: the GDAL-based provider found in anExePath + "GDAL" (when present) and the
// host-format provider, initialised. Raises what the initialisation raises.
std::unique_ptr<TCoordinateSystemCatalog> CreateWizardCatalog(const std::string& anExePath);

// Sets up the export transformation for the chosen method and returns the name of the output system
// (the one-line form of the database or the target system). Another method index leaves the
// transformation as it was and returns the database system's name. Raises
// ECoordinateSystemTransformerError when the catalog cannot build the transformation.
std::string BuildExportTransformation(int aMethod, const TTransformData& anAffine, TCoordinateSystemCatalog& aCatalog,
                                      const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aTarget,
                                      TImpExpTransformation& aTransformation);
// The same for import: another method index gives an identity matrix without a transformer.
void BuildImportTransformation(int aMethod, const TTransformData& anAffine, TCoordinateSystemCatalog& aCatalog,
                               const TCoordinateReferenceDef& aSource, const TCoordinateReferenceDef& aDatabase,
                               TCommonTransformation& aTransformation);

// The lines of the transformation page's memo: aSecond is the export's target or the import's source.
std::vector<std::string> ExportTransformationMemo(const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aSecond);
std::vector<std::string> ImportTransformationMemo(const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aSecond);

} // namespace Plankat
