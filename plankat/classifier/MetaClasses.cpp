/*
 * Reads the classifier's sections from XML into a tree of classes and keeps one index from
 * upper-cased guid to each class and semantic table. LoadFromStream clears, parses and hands the
 * document element to LoadClassesFromXML, which appends the sections and then runs BuildIndex over
 * the whole tree. Lookups go through the same MetaIndexKey, so guids match regardless of Latin
 * case. Field guids are only checked for uniqueness, against the index and against each other, and
 * are never stored.
 */
#include "plankat/classifier/MetaClasses.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

void TMetaClasses::Clear()
{
    FMetaObjectDictionaryByIds.clear();
    FClassses.Clear();
}

void TMetaClasses::LoadClassesFromXML(xmlNodePtr aNode)
{
    Xml::ForEachChild(aNode, "Раздел", [&](xmlNodePtr aSectionNode) {
        auto section = std::make_shared<TMetaClass>();
        section->LoadFromXML(aSectionNode);
        FClassses.Add(std::move(section));
    });
    // fieldIds lives only for this build: field guids must be unique across the whole tree but are
    // never looked up later.
    std::unordered_map<std::string, const TMetaObject*> fieldIds;
    BuildIndex(FClassses, fieldIds);
}

void TMetaClasses::BuildIndex(const TMetaClassList& aClasses,
                             std::unordered_map<std::string, const TMetaObject*>& aFieldIds)
{
    // A key is refused when a class, a table or a field already holds it; the throw comes before
    // emplace, so everything indexed up to that point stays.
    auto refuseTaken = [&](const std::string& aKey, const TMetaObject& anObject) {
        const TMetaObject* first = nullptr;
        if (auto it = FMetaObjectDictionaryByIds.find(aKey); it != FMetaObjectDictionaryByIds.end())
            first = it->second.get();
        else if (auto f = aFieldIds.find(aKey); f != aFieldIds.end())
            first = f->second;
        if (first)
            throw EListError(DuplicateIdMessage(*first, anObject));
    };
    auto add = [&](const TMetaObjectPtr& anObject) {
        std::string key = MetaIndexKey(anObject->FId);
        refuseTaken(key, *anObject);
        FMetaObjectDictionaryByIds.emplace(std::move(key), anObject);
    };
    // The order is pre-order: the class, its tables and their fields, then its subclasses. A
    // duplicate is therefore reported against whichever holder came first in this order.
    for (const auto& c : aClasses) {
        add(c);
        for (const auto& table : c->FSemTables) {
            add(table);
            for (const auto& field : table->FFields) {
                // Any number of fields may lack a guid.
                if (field->FId.empty())
                    continue;
                std::string key = MetaIndexKey(field->FId);
                refuseTaken(key, *field);
                aFieldIds.emplace(std::move(key), field.get());
            }
        }
        BuildIndex(c->FSubClasses, aFieldIds);
    }
}

void TMetaClasses::LoadFromStream(std::istream& aStream)
{
    Clear();
    TXmlDocument doc = TXmlDocument::Parse(ReadWholeStream(aStream), "ПЛАНКАТ.xml");
    // A document without a root element leaves the classifier empty after the clear.
    if (doc.Root())
        LoadClassesFromXML(doc.Root());
}

TMetaObjectPtr TMetaClasses::TryGetMetaObjectById(std::string_view anId) const
{
    // Example: "ab-12" and "AB-12" both key as "AB-12", so either form finds the same entry.
    auto it = FMetaObjectDictionaryByIds.find(MetaIndexKey(anId));
    return it == FMetaObjectDictionaryByIds.end() ? nullptr : it->second;
}

TMetaClassPtr TMetaClasses::TryGetClassById(std::string_view aClassId) const
{
    // A guid that belongs to a semantic table is found in the index, but the cast gives null.
    return std::dynamic_pointer_cast<TMetaClass>(TryGetMetaObjectById(aClassId));
}

namespace {
// Each class is handed over before its subclass subtree, and its style classes come after that
// subtree. The style classes' own subclasses are not visited.
void Walk(const TMetaClassList& aClasses, const std::function<void(const TMetaClassPtr&)>& aHandler)
{
    for (const auto& c : aClasses) {
        aHandler(c);
        Walk(c->FSubClasses, aHandler);
        for (const auto& style : c->FStyleClasses)
            aHandler(style);
    }
}
} // namespace

void TMetaClasses::ForEachClass(const std::function<void(const TMetaClassPtr&)>& aHandler) const
{
    Walk(FClassses, aHandler);
}

} // namespace Plankat
