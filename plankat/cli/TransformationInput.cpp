/*
 * Turns the coordinate options of the command line into geometry and coordinate-system values. A
 * transformation file is read whole into lines, handed to TTransformData, and then added to a
 * fresh TCoordSpace. A "FORMAT:PARAMS" text becomes a coordinate reference definition. The
 * database's own system is built from a stored property that is read from the database file.
 */
#include "TransformationInput.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/gml/TransformationSetup.h"
#include "plankat/host/ZemisHostEntry.h"
#include "plankat/support/CommandLine.h"
#include "plankat/support/Files.h"

#include <fstream>
#include <vector>

namespace PlankatCli {

using namespace Plankat;

void ReadTransformDataFile(const std::string& aPath, TTransformData& aData)
{
    std::ifstream in(aPath);
    // An unopenable path raises CannotOpenFile before anything is parsed.
    if (!in)
        throw CannotOpenFile(aPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    aData.LoadFromStrings(lines);
}

TCoordSpace ReadAffine(const std::string& aPath)
{
    TTransformData data;
    ReadTransformDataFile(aPath, data);
    TCoordSpace space;
    data.AddToCoordSpace(space);
    return space;
}

TCoordinateReferenceDef ParseCoordinateSystemOption(const std::string& anOption, const std::string& aText)
{
    TCoordinateReferenceDef def;
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; };
    // A whitespace-only part also fails: "EPSG: " has a blank Parameters, so it is a usage error
    // like a text without a colon.
    if (!def.TryParse(aText) || blank(def.Format) || blank(def.Parameters))
        throw EUsageError(anOption + " wants \"FORMAT:PARAMS\", e.g. \"EPSG:4326\" or \"PROJ4:+proj=longlat +datum=WGS84\"");
    // The caption keeps the option text exactly as the user typed it.
    def.Caption = aText;
    return def;
}

TCoordinateReferenceDef DatabaseCoordinateSystem(const std::string& aPath)
{
    std::string bytes;
    bool found = ReadZemisDatabaseProperty(aPath, cDatabaseConfigurationProperty, bytes);
    // A missing property passes null, so the conversion can tell an absent property apart from
    // stored bytes.
    return DatabaseCoordinateReferenceFromBytes(found ? &bytes : nullptr);
}

std::unique_ptr<TCoordinateSystemCatalog> ProgramCatalog() { return CreateWizardCatalog(""); }

} // namespace PlankatCli
