/*
 * Loads the class tree and the reference books separately, then resolves each ref-book field of
 * every class against the books. Lookups by id try the classes before the books.
 */
#include "plankat/classifier/Classifier.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

namespace Plankat {

void TClassifier::Clear()
{
    FClassses.Clear();
    FRefBooks.Clear();
}

void TClassifier::LoadClassesFromStream(std::istream& aStream)
{
    FClassses.LoadFromStream(aStream);
}

void TClassifier::LoadClassesFromXML(xmlNodePtr aNode)
{
    // Clears first, so a second XML load replaces the tree instead of adding to it.
    FClassses.Clear();
    FClassses.LoadClassesFromXML(aNode);
}

void TClassifier::LoadRefBooksFromStream(std::istream& aStream)
{
    FRefBooks.LoadFromStream(aStream);
    // Linking runs right after the books load, so classes loaded later keep unlinked fields until
    // LinkClassesWithRefBooks is called again.
    LinkClassesWithRefBooks();
}

void TClassifier::LoadRefBooksFromXML(xmlNodePtr aNode)
{
    FRefBooks.LoadFromXML(aNode);
    LinkClassesWithRefBooks();
}

namespace {

void LinkClass(const TMetaClass& aClass, const TMetaRefBooks& aBooks)
{
    // Subclasses are linked before the class's own tables. The first unresolved link throws, and
    // fields already linked stay linked.
    for (const auto& sub : aClass.FSubClasses)
        LinkClass(*sub, aBooks);
    for (const auto& table : aClass.FSemTables)
        for (const auto& field : table->FFields) {
            if (!field->IsUseRefBook())
                continue;
            TMetaRefBookPtr book = aBooks.TryRefBookByLink(field->FRefBookLink);
            if (!book)
                throw Exception(Format("Не найден справочник \"%s\" по ссылке. Таблица \"%s\". Поле \"%s\"",
                                       {field->FRefBookLink.ToDebugName(), table->FName, field->FName}));
            field->SetRefBook(std::move(book));
        }
}

} // namespace

void TClassifier::LinkClassesWithRefBooks()
{
    for (const auto& section : FClassses.FClassses)
        LinkClass(*section, FRefBooks);
}

TMetaClassPtr TClassifier::TryGetClassById(std::string_view aClassId) const
{
    return FClassses.TryGetClassById(aClassId);
}

TMetaObjectPtr TClassifier::TryGetMetaObjectById(std::string_view anId) const
{
    // A class match wins over a book with the same id.
    if (auto found = FClassses.TryGetMetaObjectById(anId))
        return found;
    return FRefBooks.TryRefBookById(anId);
}

} // namespace Plankat
