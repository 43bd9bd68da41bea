#pragma once
// Small value types shared by the classifier model, the link table and their files.
#include "plankat/support/EnumSet.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Plankat {

enum TClassifierGeometryType : uint8_t { gtNone = 0, gtPoint = 1, gtLine = 2, gtArea = 3 };

// A set of geometry types.
using TClassifierGeometryTypes = TEnumSet<TClassifierGeometryType, 4>;

// Kind of host object a link names.
enum TZemisObjectType : uint8_t {
    zotNull = 0,
    zotMap = 1,
    zotLayer = 2,
    zotStyle = 3,
    zotSemTable = 4,
    zotRefBook = 5
};

// "", "точечный", "линейный", "площадной": the classifier file's and style-class captions' words.
const std::string& GeometryFormWord(TClassifierGeometryType aType);
// "", "point", "line", "area": the link file's words.
const std::string& GeometryWord(TClassifierGeometryType aType);
// "unknown", "map", "layer", "style", "semTable", "refBook".
const std::string& ObjectTypeWord(TZemisObjectType aType);

// A comma-separated list of geometry-form words; pieces are trimmed of characters up to the space and
// compared with Latin letters folded; other pieces are ignored.
TClassifierGeometryTypes ParseGeometryForm(std::string_view aText);
// Link-file words, Latin case folded; unknown words give gtNone / zotNull.
TClassifierGeometryType GeometryTypeFromWord(std::string_view aWord);
TZemisObjectType ObjectTypeFromWord(std::string_view aWord);

} // namespace Plankat
