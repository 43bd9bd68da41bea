#pragma once
// The configuration document a host database stores under "Zemis.Database\Configuration": the
// database's coordinate reference (and generalisation parameters the module does not use).
#include "plankat/crs/CoordinateReference.h"

#include <string>
#include <string_view>

namespace Plankat {

// Reads a coordinate reference from its XML element: attributes "caption", "switchXY", an optional
// child "BoundingBox" and a required child "Definition" (attribute "format", text = parameters).
// Without "Definition" the result is false and aDef stays clear. aNode is an xmlNode*.
bool ReadCoordinateReferenceElement(const void* aNode, TCoordinateReferenceDef& aDef);

class TGisDatabaseConfiguration {
public:
    TGisDatabaseConfiguration();
    void Reset();
    // Loads the XML text (any declared encoding). Empty text leaves the configuration reset and
    // succeeds; no root element: "Configuration is empty"; a parse error: the parser's message.
    bool TryLoadFromBytes(std::string_view aBytes, std::string& anError);
    void LoadFromBytes(std::string_view aBytes);

    TCoordinateReference& CoordinateReference() { return *FCoordinateReference; }
    const TCoordinateReference& CoordinateReference() const { return *FCoordinateReference; }
    // The raw text of "GeneralizationParameters", kept as it was read.
    const std::string& GeneralizationParameters() const { return FGeneralizationParameters; }

private:
    TCoordinateReferencePtr FCoordinateReference;
    std::string FGeneralizationParameters;
};

// The database system for a stored configuration: the local description when there is none or it
// does not load.
TCoordinateReferenceDef DatabaseCoordinateReferenceFromBytes(const std::string* aBytes);

} // namespace Plankat
