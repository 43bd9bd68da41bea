#include "plankat/crs/GisDatabaseConfiguration.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

namespace {

// The attribute's value when the element has it.
bool Attribute(xmlNodePtr aNode, const char* aName, std::string& aValue)
{
    if (!Xml::HasAttribute(aNode, aName))
        return false;
    aValue = Xml::Attribute(aNode, aName);
    return true;
}

bool ParseBoolean(const std::string& aText, bool aDefault)
{
    std::string t = Trim(aText);
    if (SameTextLatin(t, "true") || t == "1" || SameTextLatin(t, "yes"))
        return true;
    if (SameTextLatin(t, "false") || t == "0" || SameTextLatin(t, "no"))
        return false;
    return aDefault;
}

} // namespace

bool ReadCoordinateReferenceElement(const void* aNode, TCoordinateReferenceDef& aDef)
{
    auto node = static_cast<xmlNodePtr>(const_cast<void*>(aNode));
    aDef.Clear();
    xmlNodePtr definition = Xml::FirstChild(node, "Definition");
    if (!definition)
        return false;
    std::string text;
    if (Attribute(definition, "caption", text))
        aDef.Caption = text;
    if (Attribute(definition, "format", text))
        aDef.Format = text;
    if (Attribute(definition, "switchXY", text))
        aDef.SwitchXY = ParseBoolean(text, false);
    if (Attribute(definition, "boundingBox", text)) {
        TCSRect box;
        if (box.TryParse(text)) {
            aDef.FBoundingBox = box;
            aDef.FBoundingBoxValid = true;
        }
    }
    aDef.Parameters = Xml::Text(definition);
    if (Attribute(node, "caption", text))
        aDef.Caption = text;
    if (Attribute(node, "switchXY", text))
        aDef.SwitchXY = ParseBoolean(text, aDef.SwitchXY);
    if (xmlNodePtr box = Xml::FirstChild(node, "BoundingBox"))
        aDef.TryParseBbox(Xml::Text(box));
    return true;
}

TGisDatabaseConfiguration::TGisDatabaseConfiguration() : FCoordinateReference(std::make_shared<TCoordinateReference>()) {}

void TGisDatabaseConfiguration::Reset()
{
    FCoordinateReference->Clear();
    FGeneralizationParameters.clear();
}

bool TGisDatabaseConfiguration::TryLoadFromBytes(std::string_view aBytes, std::string& anError)
{
    Reset();
    if (aBytes.empty())
        return true;
    TXmlDocument doc;
    try {
        doc = TXmlDocument::Parse(aBytes, "configuration.xml");
    } catch (const EXmlError& e) {
        anError = e.what();
        return false;
    }
    xmlNodePtr root = doc.Root();
    if (!root) {
        anError = "Configuration is empty";
        return false;
    }
    if (xmlNodePtr reference = Xml::FirstChild(root, "DatabaseCoordinateReference")) {
        TCoordinateReferenceDef def;
        if (ReadCoordinateReferenceElement(reference, def))
            FCoordinateReference->SetDef(def);
    }
    if (xmlNodePtr generalization = Xml::FirstChild(root, "GeneralizationParameters"))
        FGeneralizationParameters = Xml::Text(generalization);
    return true;
}

void TGisDatabaseConfiguration::LoadFromBytes(std::string_view aBytes)
{
    std::string error;
    if (!TryLoadFromBytes(aBytes, error))
        throw EXmlError(error);
}

TCoordinateReferenceDef DatabaseCoordinateReferenceFromBytes(const std::string* aBytes)
{
    if (aBytes) {
        TGisDatabaseConfiguration configuration;
        std::string error;
        if (configuration.TryLoadFromBytes(*aBytes, error)) {
            const TCoordinateReferenceDef& def = configuration.CoordinateReference().Def();
            // A document without any description of the system means the same as no document.
            if (!def.IsNull() || !def.Caption.empty())
                return def;
        }
    }
    return LocalCoordinateReferenceDef();
}

} // namespace Plankat
