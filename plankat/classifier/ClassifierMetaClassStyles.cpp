/*
 * Keeps style sets in a vector in the order they were first stored, with a hash index from style
 * id to position, so replacing a set keeps its place. Loading parses the whole text before
 * clearing, then builds each set through TMetaClassStyles::CreateFromNode and stores it under its
 * normalised id. Saving writes each set back through the host helper, which turns ids into global
 * form. Every change bumps the generation counter.
 */
#include "plankat/classifier/ClassifierMetaClassStyles.h"

#include "plankat/classifier/MetaRefBooks.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <fstream>

namespace Plankat {

namespace {
const char* const cSourceName = "СТИЛИ_ПЛАНКАТ.xml";
} // namespace

void TClassifierMetaClassStyles::Clear()
{
    FItems.clear();
    FIndex.clear();
    ++FGeneration;
}

void TClassifierMetaClassStyles::Add(TMetaClassStylesPtr aStyles)
{
    ++FGeneration;
    // try_emplace inserts the next position only for a new id; for an id already stored it keeps
    // the old position, so the new set overwrites the old one in place and Items keeps its
    // first-stored order.
    auto [it, added] = FIndex.try_emplace(aStyles->FStyleId, FItems.size());
    if (added)
        FItems.push_back(std::move(aStyles));
    else
        FItems[it->second] = std::move(aStyles);
}

void TClassifierMetaClassStyles::LoadFromFile(const std::string& aFileName)
{
    // Binary mode hands the bytes to the parser unchanged.
    std::ifstream in(aFileName, std::ios::binary);
    if (!in)
        throw CannotOpenFile(aFileName);
    LoadFromStream(in);
}

void TClassifierMetaClassStyles::LoadFromStream(std::istream& aStream)
{
    LoadFromText(ReadWholeStream(aStream));
}

void TClassifierMetaClassStyles::LoadFromText(std::string_view aText)
{
    // Parsing comes before Clear, so malformed text raises with the registry untouched.
    TXmlDocument doc = TXmlDocument::Parse(aText, cSourceName);
    Clear();
    if (!doc.Root())
        return;
    Xml::ForEachChild(doc.Root(), "MetaObjectStyle", [&](xmlNodePtr aNode) {
        auto styles = TMetaClassStyles::CreateFromNode(aNode);
        styles->LoadFromXML(*FAPIHelper, aNode);
        // A local id may be spelt in lower case; the same style is one key however it is spelt.
        styles->FStyleId = NormalizeID(styles->FStyleId);
        Add(std::move(styles));
    });
}

void TClassifierMetaClassStyles::SaveToFile(const std::string& aFileName) const
{
    WriteFileReplacing(aFileName, SaveToText());
}

void TClassifierMetaClassStyles::SaveToStream(std::ostream& aStream) const { aStream << SaveToText(); }

std::string TClassifierMetaClassStyles::SaveToText() const
{
    TXmlDocument doc = TXmlDocument::Create("СВЯЗЬ_ЗЕМИС");
    for (const auto& styles : FItems)
        styles->SaveToXmlNode(*FAPIHelper, Xml::AddChild(doc.Root(), "MetaObjectStyle"));
    return doc.SaveToString();
}

TMetaClassStylesPtr TClassifierMetaClassStyles::TryGet(const std::string& aStyleId) const
{
    auto it = FIndex.find(NormalizeID(aStyleId));
    return it == FIndex.end() ? nullptr : FItems[it->second];
}

TMetaClassStylesPtr TClassifierMetaClassStyles::TryGetForClass(std::string_view aMetaObjectId,
                                                               TClassifierGeometryType aGeometryType) const
{
    // A linear scan in which the first set in Items order with the same geometry wins; a set read
    // without geometryType never matches, because an empty optional equals no value.
    for (const auto& styles : FItems)
        if (styles->FGeometryType == aGeometryType && SameTextLatin(styles->FMetaObjectId, aMetaObjectId))
            return styles;
    return nullptr;
}

} // namespace Plankat
