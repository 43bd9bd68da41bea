#pragma once
// Semantic (attribute) tables of a class and their fields.
#include "plankat/classifier/MetaObject.h"
#include "plankat/classifier/MetaRefBooks.h"

namespace Plankat {

class TMetaSemTable;

class TMetaSemTableField : public TMetaObject {
public:
    std::string FDataType; // "UUID", "integer", "double", "string", ...
    std::string FComment;
    std::string FDomain;
    bool FRequaired = false;        // "necessity" is "О"
    TMetaObjectLink FRefBookLink;   // the book the values come from; empty for free values
    TMetaRefBookPtr FRefBook;       // the resolved book, once linked

    // Reads guid, name, caption, dataType, domain, comment, necessity and the first
    // "СсылкаНаСправочник" ("guid" and "name").
    void LoadFromXML(xmlNodePtr aNode) override;

    TMetaSemTable* SemTable() const;
    bool IsUseRefBook() const { return !FRefBookLink.IsEmpty(); }
    bool IsRefBookLinked() const { return FRefBook != nullptr; }
    // Stores the book and rewrites the link with the book's own guid and name.
    void SetRefBook(TMetaRefBookPtr aRefBook);
};
using TMetaSemTableFieldPtr = std::shared_ptr<TMetaSemTableField>;
using TMetaSemTableFieldList = TMetaObjectList<TMetaSemTableField>;

class TMetaSemTable : public TMetaObject {
public:
    TMetaSemTable() : FFields(this) {}
    TMetaSemTableFieldList FFields;

    // Reads guid, name, caption and one field per child "поле".
    void LoadFromXML(xmlNodePtr aNode) override;
};
using TMetaSemTablePtr = std::shared_ptr<TMetaSemTable>;
using TMetaSemTableList = TMetaObjectList<TMetaSemTable>;

} // namespace Plankat
