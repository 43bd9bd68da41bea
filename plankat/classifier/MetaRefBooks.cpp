#include "plankat/classifier/MetaRefBooks.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <iterator>

namespace Plankat {

void TMetaRefBookValue::LoadFromXML(xmlNodePtr aNode)
{
    std::string code = Xml::Attribute(aNode, "code");
    FCode = code.empty() ? 0 : StrToInt(code);
    FCaption = Xml::Attribute(aNode, "caption");
}

void TMetaRefBook::LoadFromXML(xmlNodePtr aNode)
{
    TMetaObject::LoadFromXML(aNode);
    FValues.Clear();
    Xml::ForEachChild(aNode, "вариант", [&](xmlNodePtr aValueNode) {
        auto value = std::make_shared<TMetaRefBookValue>();
        value->LoadFromXML(aValueNode);
        FValues.Add(std::move(value));
    });
}

void TMetaRefBooks::Clear()
{
    FRefBooksByNames.clear();
    FRefBooks.Clear();
}

void TMetaRefBooks::LoadFromXML(xmlNodePtr aNode)
{
    Clear();
    Xml::ForEachChild(aNode, "Справочник", [&](xmlNodePtr aBookNode) {
        auto book = std::make_shared<TMetaRefBook>();
        book->LoadFromXML(aBookNode);
        FRefBooks.Add(std::move(book));
    });
    for (const auto& book : FRefBooks)
        if (!FRefBooksByNames.emplace(MetaIndexKey(book->FName), book).second)
            throw EListError(Format("RefBook: %s\r\n%s", {book->FName, "Duplicates not allowed"}));
}

void TMetaRefBooks::LoadFromStream(std::istream& aStream)
{
    Clear();
    TXmlDocument doc = TXmlDocument::Parse(ReadWholeStream(aStream), "РЕЕСТР_СЛОВАРЕЙ_10.xml");
    if (doc.Root())
        LoadFromXML(doc.Root());
}

TMetaRefBookPtr TMetaRefBooks::TryRefBookById(std::string_view aRefBookId) const
{
    return FRefBooks.FindById(aRefBookId);
}

TMetaRefBookPtr TMetaRefBooks::TryRefBookByName(std::string_view aRefBookName) const
{
    auto it = FRefBooksByNames.find(MetaIndexKey(aRefBookName));
    return it == FRefBooksByNames.end() ? nullptr : it->second;
}

TMetaRefBookPtr TMetaRefBooks::TryRefBookByLink(const TMetaObjectLink& aLink) const
{
    if (aLink.IsEmpty())
        return nullptr;
    if (!aLink.Id.empty())
        return TryRefBookById(aLink.Id);
    return TryRefBookByName(aLink.Name);
}

std::string ReadWholeStream(std::istream& aStream)
{
    if (!aStream)
        throw EInOutError("Ошибка чтения потока");
    std::string out{std::istreambuf_iterator<char>(aStream), std::istreambuf_iterator<char>()};
    if (aStream.bad())
        throw EInOutError("Ошибка чтения потока");
    return out;
}

} // namespace Plankat
