#pragma once
// The whole classifier: the class tree and the reference books its fields draw values from.
#include "plankat/classifier/MetaClasses.h"
#include "plankat/classifier/MetaRefBooks.h"

namespace Plankat {

class TClassifier {
public:
    TMetaClasses FClassses;
    TMetaRefBooks FRefBooks;

    void Clear();
    // The classifier file ("ПЛАНКАТ.xml").
    void LoadClassesFromStream(std::istream& aStream);
    void LoadClassesFromXML(xmlNodePtr aNode);
    // The reference-book registry ("РЕЕСТР_СЛОВАРЕЙ_10.xml"), then LinkClassesWithRefBooks. Load the
    // classes first.
    void LoadRefBooksFromStream(std::istream& aStream);
    void LoadRefBooksFromXML(xmlNodePtr aNode);
    // Resolves every field's book reference; an unresolved one raises
    // "Не найден справочник \"%s\" по ссылке. Таблица \"%s\". Поле \"%s\"".
    void LinkClassesWithRefBooks();

    TMetaClassPtr TryGetClassById(std::string_view aClassId) const;
    // A class, a semantic table or a reference book with that guid.
    TMetaObjectPtr TryGetMetaObjectById(std::string_view anId) const;
};

} // namespace Plankat
