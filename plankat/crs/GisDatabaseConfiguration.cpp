#include "plankat/crs/GisDatabaseConfiguration.h"

#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <libxml/chvalid.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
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
using TDocPtr = std::unique_ptr<xmlDoc, TDocFree>;

// Parses configuration text that is not empty; a document without root element is an error.
bool TryParseDocument(std::string_view aBytes, TDocPtr& aDoc, std::string& anError)
{
    xmlResetLastError();
    aDoc.reset(xmlReadMemory(aBytes.data(), int(aBytes.size()), "configuration.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!aDoc) {
        const xmlError* error = xmlGetLastError();
        anError = error && error->message ? Trim(error->message) : "XML parse error";
        return false;
    }
    if (!xmlDocGetRootElement(aDoc.get())) {
        anError = "Configuration is empty";
        return false;
    }
    return true;
}

bool TryCheckText(const std::string& aText, const char* aWhat, std::string& anError)
{
    if (!IsValidUtf8(aText)) {
        anError = std::string(aWhat) + " не в кодировке UTF-8: такой текст нельзя сохранить в конфигурации базы данных";
        return false;
    }
    const auto* p = reinterpret_cast<const xmlChar*>(aText.data());
    for (size_t rest = aText.size(), position = 1; rest > 0; ++position) {
        int length = int(rest);
        int c = xmlGetUTF8Char(p, &length);
        if (c < 0 || !xmlIsCharQ(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c < 0 ? 0 : c));
            anError = std::string(aWhat) + " содержит недопустимый символ " + code + " (символ " + IntToStr(int64_t(position)) +
                      "): такой текст нельзя сохранить в конфигурации базы данных";
            return false;
        }
        p += length;
        rest -= size_t(length);
    }
    return true;
}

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
    TDocPtr doc;
    if (!TryParseDocument(aBytes, doc, anError))
        return false;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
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

bool TryCheckCoordinateReferenceText(const TCoordinateReferenceDef& aDef, std::string& anError)
{
    return TryCheckText(aDef.Caption, "Название системы координат", anError) &&
           TryCheckText(aDef.Format, "Формат системы координат", anError) &&
           TryCheckText(aDef.Parameters, "Параметры системы координат", anError);
}

bool TryWriteCoordinateReference(std::string_view anExisting, const TCoordinateReferenceDef& aDef, std::string& aResult,
                                 std::string& anError)
{
    if (!TryCheckCoordinateReferenceText(aDef, anError))
        return false;
    TDocPtr doc;
    if (!anExisting.empty() && !TryParseDocument(anExisting, doc, anError))
        return false;
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) {
        doc.reset(xmlNewDoc(BAD_CAST "1.0"));
        root = xmlNewNode(nullptr, BAD_CAST "Configuration");
        xmlDocSetRootElement(doc.get(), root);
    }
    xmlNode* reference = xmlNewNode(nullptr, BAD_CAST "DatabaseCoordinateReference");
    if (xmlNode* old = const_cast<xmlNode*>(Child(root, "DatabaseCoordinateReference"))) {
        xmlReplaceNode(old, reference);
        xmlFreeNode(old);
    } else if (root->children) {
        xmlAddPrevSibling(root->children, reference); // the reference comes first
    } else {
        xmlAddChild(root, reference);
    }
    xmlNewProp(reference, BAD_CAST "caption", BAD_CAST aDef.Caption.c_str());
    xmlNewProp(reference, BAD_CAST "switchXY", BAD_CAST(aDef.SwitchXY ? "true" : "false"));
    if (aDef.FBoundingBoxValid)
        xmlNewTextChild(reference, nullptr, BAD_CAST "BoundingBox", BAD_CAST aDef.FBoundingBox.ToString().c_str());
    xmlNode* definition = xmlNewChild(reference, nullptr, BAD_CAST "Definition", nullptr);
    xmlNewProp(definition, BAD_CAST "format", BAD_CAST aDef.Format.c_str());
    xmlNodeAddContent(definition, BAD_CAST aDef.Parameters.c_str());

    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
    std::string result = text ? std::string(reinterpret_cast<const char*>(text), size_t(size)) : std::string();
    xmlFree(text);

    // What is stored must read back as meant, and keep what the document held besides.
    TGisDatabaseConfiguration before, after;
    std::string ignored;
    before.TryLoadFromBytes(anExisting, ignored);
    bool readBack = after.TryLoadFromBytes(result, ignored);
    const TCoordinateReferenceDef& written = after.CoordinateReference().Def();
    if (!readBack || written.Caption != aDef.Caption || written.Format != aDef.Format ||
        written.Parameters != aDef.Parameters || written.SwitchXY != aDef.SwitchXY ||
        written.FBoundingBoxValid != aDef.FBoundingBoxValid ||
        (aDef.FBoundingBoxValid && written.FBoundingBox.ToString() != aDef.FBoundingBox.ToString()) ||
        after.GeneralizationParameters() != before.GeneralizationParameters()) {
        anError = "Описание системы координат не удаётся сохранить в конфигурации базы данных без искажений";
        return false;
    }
    aResult = std::move(result);
    return true;
}

} // namespace Plankat
