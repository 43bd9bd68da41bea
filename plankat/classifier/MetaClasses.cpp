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
    BuildIndex(FClassses);
}

void TMetaClasses::BuildIndex(const TMetaClassList& aClasses)
{
    auto add = [&](const TMetaObjectPtr& anObject) {
        if (!FMetaObjectDictionaryByIds.emplace(MetaIndexKey(anObject->FId), anObject).second)
            throw EListError("Duplicates not allowed");
    };
    for (const auto& c : aClasses) {
        add(c);
        for (const auto& table : c->FSemTables)
            add(table);
        BuildIndex(c->FSubClasses);
    }
}

void TMetaClasses::LoadFromStream(std::istream& aStream)
{
    Clear();
    TXmlDocument doc = TXmlDocument::Parse(ReadWholeStream(aStream), "ПЛАНКАТ.xml");
    if (doc.Root())
        LoadClassesFromXML(doc.Root());
}

TMetaObjectPtr TMetaClasses::TryGetMetaObjectById(std::string_view anId) const
{
    auto it = FMetaObjectDictionaryByIds.find(MetaIndexKey(anId));
    return it == FMetaObjectDictionaryByIds.end() ? nullptr : it->second;
}

TMetaClassPtr TMetaClasses::TryGetClassById(std::string_view aClassId) const
{
    return std::dynamic_pointer_cast<TMetaClass>(TryGetMetaObjectById(aClassId));
}

namespace {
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
