#pragma once
// What the export and import wizards set up before a run: the catalog of coordinate systems, the
// transformation for the chosen method, and the texts that describe it to the user.
#include "plankat/crs/ImpExpTransformation.h"

#include <memory>
#include <string>
#include <vector>

namespace Plankat {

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
