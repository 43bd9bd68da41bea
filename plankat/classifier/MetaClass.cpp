/*
 * Builds the class tree from the classifier XML and answers questions by walking the Base chain
 * upward: level, inherited tables, supported geometry and field search. A TMetaStyleClass copies
 * only the guid of its class and takes its geometry from its host-style link rather than from the
 * chain.
 */
#include "plankat/classifier/MetaClass.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

void TMetaClass::LoadFromXML(xmlNodePtr aNode)
{
    TMetaObject::LoadFromXML(aNode);
    // Both lists are emptied first, so reading the same node twice does not duplicate children.
    FSubClasses.Clear();
    FSemTables.Clear();
    FCode = Xml::Attribute(aNode, "code");
    FSupportGeometryTypes = ParseGeometryForm(Xml::Attribute(aNode, "geometryForm"));
    for (const char* element : {"Подраздел", "КЛАСС"})
        Xml::ForEachChild(aNode, element, [&](xmlNodePtr aChild) {
            auto sub = std::make_shared<TMetaClass>();
            FSubClasses.Add(sub);
            sub->LoadFromXML(aChild);
        });
    Xml::ForEachChild(Xml::FirstChild(aNode, "Таблицы"), "Таблица", [&](xmlNodePtr aTableNode) {
        auto table = std::make_shared<TMetaSemTable>();
        table->LoadFromXML(aTableNode);
        FSemTables.Add(std::move(table));
    });
}

int TMetaClass::Level() const
{
    int level = 1;
    // Counts the owners that are TMetaClass objects, so a class under a subsection under a section
    // gives 3.
    for (const TMetaClass* c = Base(); c; c = c->Base())
        ++level;
    return level;
}

std::vector<TMetaSemTablePtr> TMetaClass::GetSemTables() const
{
    std::vector<const TMetaClass*> chain;
    for (const TMetaClass* c = this; c; c = c->Base())
        chain.push_back(c);
    std::vector<TMetaSemTablePtr> result;
    // The chain is gathered from this class upward and then walked backwards: section tables [a],
    // subsection [b] and class [c] give a, b, c.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& table : (*it)->FSemTables)
            result.push_back(table);
    return result;
}

bool TMetaClass::IsSupportGeometry(TClassifierGeometryType aType) const
{
    for (const TMetaClass* c = this; c; c = c->Base())
        if (c->FSupportGeometryTypes.Contains(aType))
            return true;
    return false;
}

TClassifierGeometryType TMetaClass::BaseGeometryType() const
{
    // Preference runs area, then line, then point, so a class supporting point and area reports
    // gtArea.
    for (TClassifierGeometryType t : {gtArea, gtLine, gtPoint})
        if (IsSupportGeometry(t))
            return t;
    return gtNone;
}

bool TMetaClass::SupportMultiTypeGeometry() const
{
    for (const TMetaClass* c = this; c; c = c->Base())
        if (!c->FSupportGeometryTypes.Empty())
            return c->FSupportGeometryTypes.Count() > 1;
    return false;
}

TMetaSemTableFieldPtr TMetaClass::FindField(const std::function<bool(const TMetaSemTableField&)>& aPredicate) const
{
    // Own tables come first, then each ancestor's, which is the reverse of the GetSemTables order.
    for (const TMetaClass* c = this; c; c = c->Base())
        for (const auto& table : c->FSemTables)
            for (const auto& field : table->FFields)
                if (aPredicate(*field))
                    return field;
    return nullptr;
}

TMetaSemTableFieldPtr TMetaClass::FindFieldByName(std::string_view aName) const
{
    return FindField([&](const TMetaSemTableField& f) { return SameTextLatin(f.FName, aName); });
}

namespace {

bool LinkedIfAsked(const TMetaSemTableField& aField, bool aWithRefBooks)
{
    return !aWithRefBooks || (aField.IsUseRefBook() && aField.IsRefBookLinked());
}

bool CaptionStartsWith(std::string_view aCaption, std::string_view aPrefix)
{
    // Takes as many UTF-8 characters of the caption as the prefix has; a shorter caption yields a
    // shorter piece that cannot equal the prefix.
    return AnsiSameText(Utf8Left(aCaption, Utf8Length(aPrefix)), aPrefix);
}

} // namespace

TMetaSemTableFieldPtr TMetaClass::FindStatusField(bool aWithRefBooks) const
{
    return FindField([&](const TMetaSemTableField& f) {
        // A caption match needs no reference book; only the name matches depend on aWithRefBooks.
        if (CaptionStartsWith(f.FCaption, "Статус объекта"))
            return true;
        return (SameTextLatin(f.FName, "STATUS") || SameTextLatin(f.FName, "STATUS_ADM")) &&
               LinkedIfAsked(f, aWithRefBooks);
    });
}

TMetaSemTableFieldPtr TMetaClass::FindRegionalStatusField(bool aWithRefBooks) const
{
    return FindField([&](const TMetaSemTableField& f) {
        return SameTextLatin(f.FName, "REG_STATUS") && LinkedIfAsked(f, aWithRefBooks);
    });
}

std::string TMetaClass::ToString() const
{
    return Format("%s (%s)", {FName, FId});
}

TMetaStyleClass::TMetaStyleClass(const TMetaClass& aClass, std::shared_ptr<TZemisStyleLink> aLink)
{
    FId = aClass.FId;
    TClassifierGeometryType type = aLink ? aLink->FGeometryType : gtNone;
    FName = FCaption = GeometryFormWord(type);
    FZemisLink = aLink ? TZemisLinkPtr(std::move(aLink)) : TZemisLink::CreateNull();
}

TClassifierGeometryType TMetaStyleClass::BaseGeometryType() const
{
    // Replaces the inherited search: a style class declares no geometry, so it answers from its
    // link, and gives gtNone without a style link.
    auto* link = dynamic_cast<TZemisStyleLink*>(FZemisLink.get());
    return link ? link->FGeometryType : gtNone;
}

} // namespace Plankat
