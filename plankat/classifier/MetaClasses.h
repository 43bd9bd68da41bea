#pragma once
// The tree of sections, subsections and classes with a guid index over classes and their tables.
#include "plankat/classifier/MetaClass.h"

#include <functional>
#include <istream>
#include <unordered_map>

namespace Plankat {

class TMetaClasses {
public:
    TMetaClassList FClassses; // the sections, file order

    void Clear();
    // One section per child "Раздел" of aNode, then the index. A guid met twice among classes, tables
    // and fields (fields without guid aside) raises "Duplicates not allowed: ..." naming the guid and
    // both holders; what was read stays.
    void LoadClassesFromXML(xmlNodePtr aNode);
    // Parses the classifier file (cleared first) and loads its document element.
    void LoadFromStream(std::istream& aStream);

    TMetaClassPtr TryGetClassById(std::string_view aClassId) const;
    // A class or a semantic table with that guid.
    TMetaObjectPtr TryGetMetaObjectById(std::string_view anId) const;

    // Depth-first pre-order: a class, its subclasses (recursively), then its style classes.
    void ForEachClass(const std::function<void(const TMetaClassPtr&)>& aHandler) const;

private:
    // Fields are checked for unique guids but not indexed: aFieldIds holds the guids seen so far.
    void BuildIndex(const TMetaClassList& aClasses, std::unordered_map<std::string, const TMetaObject*>& aFieldIds);
    std::unordered_map<std::string, TMetaObjectPtr> FMetaObjectDictionaryByIds;
};

} // namespace Plankat
