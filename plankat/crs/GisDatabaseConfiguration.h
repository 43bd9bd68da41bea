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

// The name of the database property that holds the configuration document.
extern const char* const cDatabaseConfigurationProperty;

// The database system for a stored configuration: the local description when there is none or it
// does not load.
TCoordinateReferenceDef DatabaseCoordinateReferenceFromBytes(const std::string* aBytes);

// Whether the texts of aDef (caption, format, parameters) can be kept in a configuration document:
// valid UTF-8 without control characters other than tab, line feed and carriage return. The error
// names the text and the first character that cannot be kept.
bool TryCheckCoordinateReferenceText(const TCoordinateReferenceDef& aDef, std::string& anError);

// The configuration text with its coordinate reference set to aDef; every other part of the document
// stays as it was. Empty anExisting starts a new document. Fails, with the reason, when anExisting
// does not load (as TryLoadFromBytes) or aDef does not pass TryCheckCoordinateReferenceText; on
// success the result reads back as exactly aDef.
bool TryWriteCoordinateReference(std::string_view anExisting, const TCoordinateReferenceDef& aDef, std::string& aResult,
                                 std::string& anError);

} // namespace Plankat
