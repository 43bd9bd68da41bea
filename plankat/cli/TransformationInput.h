#pragma once
// The coordinate options of the import and export commands: an affine transformation file, or a
// coordinate system given as "FORMAT:PARAMS" and the database's own system.
#include "plankat/crs/CoordinateReferenceDef.h"
#include "plankat/geometry/CoordSpace.h"

#include <memory>
#include <string>

namespace Plankat {
class TCoordinateSystemCatalog;
class TTransformData;
}

namespace PlankatCli {

// An affine transformation file: one "kind(value)" item per line.
void ReadTransformDataFile(const std::string& aPath, Plankat::TTransformData& aData);
// The matrix of such a file.
Plankat::TCoordSpace ReadAffine(const std::string& aPath);

// "FORMAT:PARAMS" of the option anOption; a text without ":" or with a blank part is a usage error.
Plankat::TCoordinateReferenceDef ParseCoordinateSystemOption(const std::string& anOption, const std::string& aText);

// The coordinate system the database at aPath stores (the local system when it stores none),
// read without changing the database.
Plankat::TCoordinateReferenceDef DatabaseCoordinateSystem(const std::string& aPath);

// The coordinate-system catalog of the program: the library in the GDAL folder beside it.
std::unique_ptr<Plankat::TCoordinateSystemCatalog> ProgramCatalog();

} // namespace PlankatCli
