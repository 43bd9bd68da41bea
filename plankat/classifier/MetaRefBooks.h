#pragma once
// Reference books: the dictionaries of allowed values that semantic fields draw from.
#include "plankat/classifier/MetaObject.h"

#include <istream>
#include <unordered_map>

namespace Plankat {

class TMetaRefBookValue : public TMetaBase {
public:
    int32_t FCode = 0;
    std::string FCaption;

    // Reads "code" (absent: 0; not an integer: EConvertError) and "caption".
    void LoadFromXML(xmlNodePtr aNode) override;
};
using TMetaRefBookValuePtr = std::shared_ptr<TMetaRefBookValue>;
using TMetaRefBookValueList = TMetaBaseList<TMetaRefBookValue>;

class TMetaRefBook : public TMetaObject {
public:
    TMetaRefBookValueList FValues;

    // Reads guid, name, caption and one value per child "вариант".
    void LoadFromXML(xmlNodePtr aNode) override;
};
using TMetaRefBookPtr = std::shared_ptr<TMetaRefBook>;
using TMetaRefBookList = TMetaObjectList<TMetaRefBook>;

// The registry of reference books, in file order, indexed by upper-cased name.
class TMetaRefBooks {
public:
    TMetaRefBookList FRefBooks;

    void Clear();
    // One book per child "Справочник" of aNode. A duplicate name raises "RefBook: %s\r\n%s".
    void LoadFromXML(xmlNodePtr aNode);
    // Parses the registry file (cleared first) and loads its document element.
    void LoadFromStream(std::istream& aStream);

    // First book in file order with that guid (Latin letters case-insensitive).
    TMetaRefBookPtr TryRefBookById(std::string_view aRefBookId) const;
    TMetaRefBookPtr TryRefBookByName(std::string_view aRefBookName) const;
    // An empty link gives nothing; a link with a guid looks the guid up, otherwise the name.
    TMetaRefBookPtr TryRefBookByLink(const TMetaObjectLink& aLink) const;

private:
    std::unordered_map<std::string, TMetaRefBookPtr> FRefBooksByNames;
};

// The whole stream as bytes, read from its current position.
std::string ReadWholeStream(std::istream& aStream);
// The same into aBytes, but false as soon as the stream proves longer than aLimit bytes.
bool ReadStreamWithin(std::istream& aStream, uint64_t aLimit, std::string& aBytes);

} // namespace Plankat
