/*
 * Walks the class tree and reference books of a loaded classifier to count them, then reads the
 * link-table and style-set members straight from the package. Each member read counts towards the
 * package's size limit.
 */
#include "plankat/classifier/ClassifierStats.h"

#include "plankat/support/XmlDocument.h"

namespace Plankat {

TClassifierStats TClassifierStats::Collect(const TClassifier& aClassifier, TClassifierFile& aPackage)
{
    TClassifierStats s;
    aClassifier.FClassses.ForEachClass([&](const TMetaClassPtr& c) {
        // Style classes stand for host styles, not classifier classes, so they are left out of
        // every count.
        if (dynamic_cast<const TMetaStyleClass*>(c.get()))
            return;
        int level = c->Level();
        (level == 1 ? s.Sections : level == 2 ? s.Subsections : s.Classes)++;
        for (const auto& table : c->FSemTables) {
            ++s.Tables;
            for (const auto& field : table->FFields) {
                ++s.Fields;
                s.MandatoryFields += field->FRequaired ? 1 : 0;
            }
        }
    });
    for (const auto& book : aClassifier.FRefBooks.FRefBooks) {
        ++s.RefBooks;
        s.Values += book->FValues.Count();
    }
    if (auto mapper = aPackage.TryLoadMapperStream()) {
        TZemisClassifierMap map(nullptr, nullptr);
        map.LoadFromStream(*mapper);
        s.Links = map.Count();
    }
    if (auto styles = aPackage.TryLoadClassifierStylesStream()) {
        TXmlDocument doc = TXmlDocument::Parse(ReadWholeStream(*styles), TClassifierFile::ClassifierStylesMember);
        // Only the elements are counted; building the sets would need the host to parse stored
        // painters.
        Xml::ForEachChild(doc.Root(), "MetaObjectStyle", [&](xmlNodePtr) { ++s.StyleSets; });
    }
    return s;
}

std::vector<std::pair<std::string, size_t>> TClassifierStats::Lines() const
{
    return {{"sections", Sections},   {"subsections", Subsections},       {"classes", Classes},
            {"tables", Tables},       {"fields", Fields},                 {"mandatory fields", MandatoryFields},
            {"reference books", RefBooks}, {"values", Values},            {"links", Links},
            {"style sets", StyleSets}};
}

} // namespace Plankat
