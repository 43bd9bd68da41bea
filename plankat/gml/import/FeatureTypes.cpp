/*
 * Looks up feature types and their attributes in the fixed FeatureTypes table through indexes
 * built once, on the first call, as function-local statics. Names are compared exactly, as
 * string_view keys that point into the table's own names.
 */
#include "plankat/gml/import/FeatureTypes.h"

#include <string>
#include <unordered_map>

namespace Plankat {

const TFeatureType* FindFeatureType(std::string_view aName)
{
    static const auto sIndex = [] {
        std::unordered_map<std::string_view, const TFeatureType*> index;
        for (const TFeatureType& t : FeatureTypes())
            index.emplace(t.Name, &t);
        return index;
    }();
    auto it = sIndex.find(aName);
    return it == sIndex.end() ? nullptr : it->second;
}

int AttributeIndex(const TFeatureType& aType, std::string_view aName)
{
    // One index per type of the table, built on first use.
    static const auto sIndexes = [] {
        std::vector<std::unordered_map<std::string_view, int>> indexes(FeatureTypes().size());
        for (size_t t = 0; t < indexes.size(); ++t)
            for (size_t i = FeatureTypes()[t].Attributes.size(); i-- > 0;)
                indexes[t][FeatureTypes()[t].Attributes[i]] = int(i);
        return indexes;
    }();
    std::span<const TFeatureType> table = FeatureTypes();
    // Only a type that lives inside the table has an index; any other TFeatureType is searched
    // linearly.
    if (&aType >= table.data() && &aType < table.data() + table.size()) {
        const auto& index = sIndexes[size_t(&aType - table.data())];
        auto it = index.find(aName);
        return it == index.end() ? -1 : it->second;
    }
    for (size_t i = 0; i < aType.Attributes.size(); ++i)
        if (aType.Attributes[i] == aName)
            return int(i);
    return -1;
}

} // namespace Plankat
