/*
 * Implements the base metadata object's reading, host linking and owner walk. It also holds the
 * text helpers shared by lists and indexes: case-insensitive comparison, the upper-cased index
 * key, and the description used in duplicate-guid messages.
 */
#include "plankat/classifier/MetaObject.h"

#include "plankat/classifier/MetaClass.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

TMetaObject::TMetaObject() : FZemisLink(TZemisLink::CreateNull()) {}

TMetaObject::~TMetaObject() = default;

void TMetaObject::LoadFromXML(xmlNodePtr aNode)
{
    FId = Xml::Attribute(aNode, "guid");
    FName = Xml::Attribute(aNode, "name");
    FCaption = Xml::Attribute(aNode, "caption");
}

void TMetaObject::LinkWithZemis(TZemisLinkPtr aLink)
{
    FZemisLink = TZemisLink::ValueOrNull(std::move(aLink));
}

TMetaClass* TMetaObject::GetMetaClass()
{
    // The walk starts at this object itself, so a class returns itself and a field returns its
    // table's owning class. An object with no class above it gives null.
    for (TMetaObject* o = this; o; o = o->FParent)
        if (auto* c = dynamic_cast<TMetaClass*>(o))
            return c;
    return nullptr;
}

bool MetaTextEquals(std::string_view a, std::string_view b)
{
    return SameTextLatin(a, b);
}

std::string DescribeMetaObject(const TMetaObject& anObject)
{
    const char* kind = "объект";
    // A class at level 1 is reported as a section; deeper levels are reported as classes.
    if (auto* c = dynamic_cast<const TMetaClass*>(&anObject))
        kind = c->Level() == 1 ? "раздел" : "класс";
    else if (dynamic_cast<const TMetaSemTable*>(&anObject))
        kind = "таблица";
    else if (dynamic_cast<const TMetaSemTableField*>(&anObject))
        kind = "поле";
    else if (dynamic_cast<const TMetaRefBook*>(&anObject))
        kind = "справочник";
    return Format("%s \"%s\"", {kind, anObject.FCaption.empty() ? anObject.FName : anObject.FCaption});
}

std::string DuplicateIdMessage(const TMetaObject& aFirst, const TMetaObject& aSecond)
{
    return Format("Duplicates not allowed: guid \"%s\" (%s; уже есть: %s)",
                  {aSecond.FId, DescribeMetaObject(aSecond), DescribeMetaObject(aFirst)});
}

std::string MetaIndexKey(std::string_view aText)
{
    // Any byte at or above 0x80 sends the whole text through the ANSI upper-casing; pure ASCII
    // text uses the Latin-only routine, so "ab" becomes "AB".
    for (char c : aText)
        if ((unsigned char)c >= 0x80)
            return AnsiUpperCase(aText);
    return UpperCaseLatin(aText);
}

} // namespace Plankat
