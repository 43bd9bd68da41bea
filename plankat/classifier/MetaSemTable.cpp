/*
 * Loads semantic tables from XML. A table clears its field list and builds one field per child
 * "поле" element. Each field reads its own attributes and an optional reference-book link, which
 * SetRefBook can later replace with a link made from the resolved book.
 */
#include "plankat/classifier/MetaSemTable.h"

#include "plankat/support/XmlDocument.h"

namespace Plankat {

void TMetaSemTableField::LoadFromXML(xmlNodePtr aNode)
{
    TMetaObject::LoadFromXML(aNode);
    FDataType = Xml::Attribute(aNode, "dataType");
    FDomain = Xml::Attribute(aNode, "domain");
    FComment = Xml::Attribute(aNode, "comment");
    // True only when "necessity" is exactly "О"; any other or missing value gives false.
    FRequaired = Xml::Attribute(aNode, "necessity") == "О";
    // Cleared first, so a field without a "СсылкаНаСправочник" child ends with an empty link and
    // IsUseRefBook returns false.
    FRefBookLink.Clear();
    if (xmlNodePtr ref = Xml::FirstChild(aNode, "СсылкаНаСправочник")) {
        FRefBookLink.Id = Xml::Attribute(ref, "guid");
        FRefBookLink.Name = Xml::Attribute(ref, "name");
    }
}

TMetaSemTable* TMetaSemTableField::SemTable() const
{
    return dynamic_cast<TMetaSemTable*>(FParent);
}

void TMetaSemTableField::SetRefBook(TMetaRefBookPtr aRefBook)
{
    FRefBookLink = Plankat::CreateMetaObjectLink(aRefBook.get());
    FRefBook = std::move(aRefBook);
}

void TMetaSemTable::LoadFromXML(xmlNodePtr aNode)
{
    TMetaObject::LoadFromXML(aNode);
    FFields.Clear();
    Xml::ForEachChild(aNode, "поле", [&](xmlNodePtr aFieldNode) {
        auto field = std::make_shared<TMetaSemTableField>();
        field->LoadFromXML(aFieldNode);
        FFields.Add(std::move(field));
    });
}

} // namespace Plankat
