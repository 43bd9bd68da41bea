#pragma once
// Which feature element of the exchange format holds the objects of a host layer, by the layer's name.
#include <span>
#include <string_view>

namespace Plankat {

struct TLayerFeatureElement {
    std::string_view LayerName;
    std::string_view Element;
};

// All rows in lookup order.
std::span<const TLayerFeatureElement> LayerFeatureElements();

// The element of the first row whose layer name equals aLayerName ignoring case (Cyrillic included);
// empty when no row names the layer.
std::string_view FeatureElementOfLayer(std::string_view aLayerName);

} // namespace Plankat
