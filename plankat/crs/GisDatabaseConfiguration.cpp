#include "plankat/crs/GisDatabaseConfiguration.h"

#include "plankat/support/Text.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace Plankat {

namespace {

const xmlNode* Child(const xmlNode* aNode, const char* aName)
{
    for (const xmlNode* c = aNode->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST aName) == 0)
            return c;
    return nullptr;
}

bool Attribute(const xmlNode* aNode, const char* aName, std::string& aValue)
{
    xmlChar* v = xmlGetProp(aNode, BAD_CAST aName);
    if (!v)
        return false;
    aValue = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return true;
}

std::string Content(const xmlNode* aNode)
{
    xmlChar* v = xmlNodeGetContent(aNode);
    std::string result = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return result;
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

struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

} // namespace

bool ReadCoordinateReferenceElement(const void* aNode, TCoordinateReferenceDef& aDef)
{
    const auto* node = static_cast<const xmlNode*>(aNode);
    aDef.Clear();
    const xmlNode* definition = Child(node, "Definition");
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
    aDef.Parameters = Content(definition);
    if (Attribute(node, "caption", text))
        aDef.Caption = text;
    if (Attribute(node, "switchXY", text))
        aDef.SwitchXY = ParseBoolean(text, aDef.SwitchXY);
    if (const xmlNode* box = Child(node, "BoundingBox"))
        aDef.TryParseBbox(Content(box));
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
    xmlResetLastError();
    std::unique_ptr<xmlDoc, TDocFree> doc(
        xmlReadMemory(aBytes.data(), int(aBytes.size()), "configuration.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        anError = error && error->message ? Trim(error->message) : "XML parse error";
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) {
        anError = "Configuration is empty";
        return false;
    }
    if (const xmlNode* reference = Child(root, "DatabaseCoordinateReference")) {
        TCoordinateReferenceDef def;
        if (ReadCoordinateReferenceElement(reference, def))
            FCoordinateReference->SetDef(def);
    }
    if (const xmlNode* generalization = Child(root, "GeneralizationParameters"))
        FGeneralizationParameters = Content(generalization);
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
