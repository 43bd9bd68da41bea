#pragma once
// The feature types a GML file of territorial-planning objects may hold: element name, the geometry
// kinds the type accepts and its attribute elements in reading order.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Plankat {

// Scoped: the classifier's geometry kinds use some of the same names.
enum class TGmlGeometryType : uint8_t { gtNone = 0, gtPoint = 1, gtPolygon = 2, gtLineString = 3, gtCurve = 4 };

// A set of TGmlGeometryType: bit (1 << kind).
using TGmlGeometryTypes = uint8_t;

inline bool Contains(TGmlGeometryTypes aSet, TGmlGeometryType aType) { return (aSet >> unsigned(aType)) & 1u; }

struct TFeatureType {
    std::string_view Name;
    TGmlGeometryTypes GeometryTypes;
    std::vector<std::string_view> Attributes;
};

// All 96 types, in a fixed order.
std::span<const TFeatureType> FeatureTypes();

// The type of that element name (compared exactly), or nullptr.
const TFeatureType* FindFeatureType(std::string_view aName);

// The position of that attribute name (compared exactly) in aType.Attributes, or -1.
int AttributeIndex(const TFeatureType& aType, std::string_view aName);

} // namespace Plankat
