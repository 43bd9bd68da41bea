#pragma once
// The description of one coordinate system: an opaque format name and parameter text with a caption,
// a type, an optional area of definition and the axis-exchange flag; and its text forms.
#include "plankat/crs/CSTypes.h"

#include <string>
#include <vector>

namespace Plankat {

class TJSONObject;

enum TCoordinateReferenceType { csUnknown = 0, csGeographical = 1, csProjection = 2, csLocal = 3 };

struct TCoordinateReferenceDef {
    TCSRect FBoundingBox;
    bool FBoundingBoxValid = false;
    TCoordinateReferenceType CSType = csUnknown;
    std::string Caption;
    std::string Format;
    std::string Parameters;
    bool SwitchXY = false;

    void Clear() { *this = TCoordinateReferenceDef{}; }
    // Trimmed format and parameters equal (case counts) and the same SwitchXY.
    bool IsSame(const TCoordinateReferenceDef& aCoordinateSystemDef) const;
    // Same format and parameters, different SwitchXY.
    bool IsSameDatumNotEqualXY(const TCoordinateReferenceDef& aCoordinateSystemDef) const;
    // The same description with SwitchXY flipped.
    TCoordinateReferenceDef InverseXYCoordinateReferenceDef() const;
    bool IsSameFormat(const std::string& aFormat) const;
    // IsSame, equal caption and equal area of definition.
    bool IsEqual(const TCoordinateReferenceDef& aCoordinateSystemDef) const;
    // Format or parameters blank.
    bool IsNull() const;

    // "Format:Parameters"; ToString gives "" when both are empty.
    std::string ToDebugString() const;
    std::string ToString() const;
    // Four lines (caption, parameters, area, axis exchange) or aNullText for a null description.
    std::string ToText(const std::string& aNullText) const;
    // "\"Caption\", \"Format\", \"Parameters\"[, \"BBox\"]" with quotes doubled.
    std::string ToCSV() const;
    // Reverse of ToCSV: the first record's caption, format and parameters, and the area of a fourth
    // field when it reads as one; the axis exchange off. False, with the description as it was, for a
    // record of fewer than three fields.
    bool TryReadCSV(const std::string& aText);
    // Inverse of ToString: false without ":".
    bool TryParse(const std::string& aValue);
    // Sets FBoundingBoxValid to the result and, on success, FBoundingBox.
    bool TryParseBbox(const std::string& aValue);

    void ReadFromJson(const TJSONObject& aValue);
    void WriteToJson(TJSONObject& aValue) const;
};

// The first comma-separated record of aText: fields with blanks around them trimmed; a field in
// double quotes keeps commas and line breaks, "" inside it stands for one quote.
std::vector<std::string> ReadCsvRecord(const std::string& aText);

// The description of the database when none is stored: "<Локальная система координат>".
TCoordinateReferenceDef LocalCoordinateReferenceDef();

struct TCoordinateReferenceFormatDef {
    std::string FName;
    std::string FCaption;
    std::string FDescription;
};

} // namespace Plankat
