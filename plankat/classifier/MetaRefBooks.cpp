/*
 * Reads the reference-book registry: each book with its coded values, then a name index and a guid
 * uniqueness check over the whole list. LoadFromStream clears, reads the entire stream and parses
 * it. LoadFromXML builds every book first and only then rejects duplicate names or guids, so after
 * such a failure the list is full while the name index may be partial. Guid lookups scan the list
 * and name lookups use the index. The bounded stream reader used to read inputs in one piece lives
 * here too.
 */
#include "plankat/classifier/MetaRefBooks.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <limits>

namespace Plankat {

void TMetaRefBookValue::LoadFromXML(xmlNodePtr aNode)
{
    std::string code = Xml::Attribute(aNode, "code");
    // Non-empty text goes through DecimalStrToInt, whose EConvertError the registry loader rewraps
    // with the book's name.
    FCode = code.empty() ? 0 : DecimalStrToInt(code);
    FCaption = Xml::Attribute(aNode, "caption");
}

void TMetaRefBook::LoadFromXML(xmlNodePtr aNode)
{
    TMetaObject::LoadFromXML(aNode);
    // Values are replaced, not appended, if the same book object is read again.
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

namespace {

// An error about one book: "RefBook: <name>\r\n<what>".
std::string RefBookMessage(const TMetaRefBook& aBook, const std::string& aWhat)
{
    return Format("RefBook: %s\r\n%s", {aBook.FName, aWhat});
}

} // namespace

void TMetaRefBooks::LoadFromXML(xmlNodePtr aNode)
{
    Clear();
    Xml::ForEachChild(aNode, "Справочник", [&](xmlNodePtr aBookNode) {
        auto book = std::make_shared<TMetaRefBook>();
        try {
            book->LoadFromXML(aBookNode);
        } catch (const EConvertError& e) {
            throw EConvertError(RefBookMessage(*book, e.what()));
        }
        FRefBooks.Add(std::move(book));
    });
    // Names are keyed by MetaIndexKey, so "Roads" and "ROADS" collide; the first book keeps the
    // slot and the second raises.
    for (const auto& book : FRefBooks)
        if (!FRefBooksByNames.emplace(MetaIndexKey(book->FName), book).second)
            throw EListError(RefBookMessage(*book, "Duplicates not allowed"));
    // byIds is local because guids are only checked here; TryRefBookById scans the list instead.
    std::unordered_map<std::string, const TMetaRefBook*> byIds;
    for (const auto& book : FRefBooks) {
        // Books without a guid never collide with each other.
        if (book->FId.empty())
            continue;
        auto [it, added] = byIds.emplace(MetaIndexKey(book->FId), book.get());
        if (!added)
            throw EListError(RefBookMessage(*book, DuplicateIdMessage(*it->second, *book)));
    }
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
    // A link with a guid never falls back to its name, even when the guid finds nothing.
    if (!aLink.Id.empty())
        return TryRefBookById(aLink.Id);
    return TryRefBookByName(aLink.Name);
}

std::string ReadWholeStream(std::istream& aStream)
{
    std::string out;
    ReadStreamWithin(aStream, std::numeric_limits<uint64_t>::max(), out);
    return out;
}

bool ReadStreamWithin(std::istream& aStream, uint64_t aLimit, std::string& aBytes)
{
    // A stream that has already failed at entry raises, rather than reading as empty.
    if (!aStream)
        throw EInOutError("Ошибка чтения потока");
    aBytes.clear();
    char buffer[65536];
    // The last short read sets eof and fail but still reports its gcount, so the final chunk is
    // appended before the loop ends.
    while (aStream) {
        aStream.read(buffer, sizeof buffer);
        auto got = uint64_t(aStream.gcount());
        // Written as aLimit minus the size so the sum cannot overflow, since the size never
        // exceeds the limit. Example: with a limit of 100 and 80 bytes held, a chunk of 21 is
        // refused. The maximum limit used by ReadWholeStream never refuses a chunk.
        if (got > aLimit - aBytes.size())
            return false;
        aBytes.append(buffer, size_t(got));
    }
    // bad marks a real read error, unlike the fail that reaching the end sets.
    if (aStream.bad())
        throw EInOutError("Ошибка чтения потока");
    return true;
}

} // namespace Plankat
