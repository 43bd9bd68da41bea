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

} // namespace Plankat
