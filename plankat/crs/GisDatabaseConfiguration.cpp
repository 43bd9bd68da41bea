/*
 * Reads and writes the XML configuration document a host database keeps. Loading resets the
 * configuration, parses the text, and fills the shared coordinate reference from the
 * "DatabaseCoordinateReference" element through ReadCoordinateReferenceElement. Writing first
 * checks that each text of the definition can be stored, then replaces or inserts that element in
 * the existing document. The new text is accepted only when loading it again gives back the same
 * definition and the same generalisation parameters as before.
 */
#include "plankat/crs/GisDatabaseConfiguration.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <libxml/chvalid.h>

#include <cstdio>

namespace Plankat {

const char* const cDatabaseConfigurationProperty = "Zemis.Database\\Configuration";


namespace {

// The attribute's value when the element has it.
bool Attribute(xmlNodePtr aNode, const char* aName, std::string& aValue)
{
    // Presence is checked first, so an attribute set to an empty string still overwrites aValue,
    // while a missing one leaves the caller's field unchanged.
    if (!Xml::HasAttribute(aNode, aName))
        return false;
    aValue = Xml::Attribute(aNode, aName);
    return true;
}

bool ParseBoolean(const std::string& aText, bool aDefault)
{
    // The text is trimmed first, so " 1 " reads as true; text in neither list, such as "2",
    // returns aDefault.
    std::string t = Trim(aText);
    if (SameTextLatin(t, "true") || t == "1" || SameTextLatin(t, "yes"))
        return true;
    if (SameTextLatin(t, "false") || t == "0" || SameTextLatin(t, "no"))
        return false;
    return aDefault;
}

// Parses configuration text; a document without a root element is an error.
bool TryParseDocument(std::string_view aBytes, TXmlDocument& aDoc, std::string& anError)
{
    try {
        aDoc = TXmlDocument::Parse(aBytes, "configuration.xml");
    } catch (const EXmlError& e) {
        anError = e.what();
        return false;
    }
    if (!aDoc.Root()) {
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
    // position counts characters, not bytes, starting at 1, so for "ab" followed by U+0001 the
    // error reports U+0001 as character 3.
    for (size_t rest = aText.size(), position = 1; rest > 0; ++position) {
        // xmlGetUTF8Char reads at most length bytes and returns in length the byte count of the
        // character it decoded; passing the remaining size keeps it inside the string.
        int length = int(rest);
        int c = xmlGetUTF8Char(p, &length);
        // xmlIsCharQ accepts only characters XML 1.0 allows, so control characters such as U+0001
        // fail here even though they are valid UTF-8.
        if (c < 0 || !xmlIsCharQ(c)) {
            char code[16];
            // A decoding failure has no code point, so U+0000 is printed for it.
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
    // This is read after "Definition", so when both elements carry a caption the outer one wins.
    if (Attribute(node, "caption", text))
        aDef.Caption = text;
    // An unreadable outer value keeps what "Definition" gave, instead of falling back to false.
    if (Attribute(node, "switchXY", text))
        aDef.SwitchXY = ParseBoolean(text, aDef.SwitchXY);
    // The child is handled after the inner "boundingBox" attribute, so whatever TryParseBbox sets
    // is applied last.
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
    // Reset comes first, so empty text, a failed parse, or a document lacking either element keeps
    // no values from an earlier load.
    Reset();
    if (aBytes.empty())
        return true;
    TXmlDocument doc;
    if (!TryParseDocument(aBytes, doc, anError))
        return false;
    xmlNodePtr root = doc.Root();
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
    // This is reached for a null pointer, for a document that does not load, and for one whose
    // reference is null and uncaptioned. Empty text also arrives here, because it loads as a reset
    // configuration.
    return LocalCoordinateReferenceDef();
}

bool TryCheckCoordinateReferenceText(const TCoordinateReferenceDef& aDef, std::string& anError)
{
    // Checking stops at the first text that fails, so anError names only that one, in the order
    // caption, format, parameters.
    return TryCheckText(aDef.Caption, "Название системы координат", anError) &&
           TryCheckText(aDef.Format, "Формат системы координат", anError) &&
           TryCheckText(aDef.Parameters, "Параметры системы координат", anError);
}

bool TryWriteCoordinateReference(std::string_view anExisting, const TCoordinateReferenceDef& aDef, std::string& aResult,
                                 std::string& anError)
{
    if (!TryCheckCoordinateReferenceText(aDef, anError))
        return false;
    TXmlDocument doc;
    // Empty anExisting skips parsing and leaves doc without a root, so the next step starts a new
    // "Configuration" document.
    if (!anExisting.empty() && !TryParseDocument(anExisting, doc, anError))
        return false;
    if (!doc.Root())
        doc = TXmlDocument::Create("Configuration");
    xmlNodePtr root = doc.Root();
    // A fresh element is built on every call. An old one is replaced in place, keeping its
    // position among the root's children, and anything it held that is not written below is
    // dropped.
    xmlNode* reference = xmlNewNode(nullptr, BAD_CAST "DatabaseCoordinateReference");
    if (xmlNode* old = Xml::FirstChild(root, "DatabaseCoordinateReference")) {
        xmlReplaceNode(old, reference);
        xmlFreeNode(old);
    } else if (root->children) {
        xmlAddPrevSibling(root->children, reference); // the reference comes first
    } else {
        xmlAddChild(root, reference);
    }
    Xml::SetAttribute(reference, "caption", aDef.Caption);
    Xml::SetAttribute(reference, "switchXY", aDef.SwitchXY ? "true" : "false");
    if (aDef.FBoundingBoxValid)
        Xml::AddText(Xml::AddChild(reference, "BoundingBox"), aDef.FBoundingBox.ToString());
    xmlNodePtr definition = Xml::AddChild(reference, "Definition");
    Xml::SetAttribute(definition, "format", aDef.Format);
    Xml::AddText(definition, aDef.Parameters);

    std::string result = doc.SaveToString();

    // What is stored must read back as meant, and keep what the document held besides.
    TGisDatabaseConfiguration before, after;
    std::string ignored;
    // before exists only to supply the original generalisation parameters; for empty anExisting
    // they are empty.
    before.TryLoadFromBytes(anExisting, ignored);
    bool readBack = after.TryLoadFromBytes(result, ignored);
    const TCoordinateReferenceDef& written = after.CoordinateReference().Def();
    // The bounding boxes are compared through ToString, so two boxes that print the same count as
    // equal.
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
