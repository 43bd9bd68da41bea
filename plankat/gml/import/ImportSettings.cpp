/*
 * Stores the import's update flag in one XML attribute and reads it back, accepting a few
 * spellings of true and false.
 */
#include "plankat/gml/import/ImportSettings.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

void TImportSettings::SaveToXml(xmlNodePtr aNode) const
{
    Xml::SetAttribute(aNode, "UpdateExistsObjects", UpdateExistsObjects ? "True" : "False");
}

void TImportSettings::LoadFromXml(xmlNodePtr aNode)
{
    // Cleared before any check, so a node without the attribute, or a load that throws, never
    // keeps an earlier true.
    UpdateExistsObjects = false;
    if (!Xml::HasAttribute(aNode, "UpdateExistsObjects"))
        return;
    std::string text = Xml::Attribute(aNode, "UpdateExistsObjects");
    if (SameTextLatin(text, "True") || text == "1" || text == "-1")
        UpdateExistsObjects = true;
    else if (!SameTextLatin(text, "False") && text != "0")
        throw EConvertError(Format("'%s' is not a valid boolean value", {text}));
}

} // namespace Plankat
