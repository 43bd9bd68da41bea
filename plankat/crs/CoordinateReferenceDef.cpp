/*
 * Implements comparison and the text, CSV and JSON forms of a coordinate-system description.
 * Identity rests on trimmed Format and Parameters plus SwitchXY. Caption and area matter only to
 * IsEqual, and CSType to none of the comparisons. ReadCsvRecord is the tokenizer behind
 * TryReadCSV. TypeName writes the type as the same words ReadFromJson accepts, so a written
 * description reads back with its type.
 */
#include "plankat/crs/CoordinateReferenceDef.h"

#include "plankat/crs/json/JSONValue.h"
#include "plankat/support/Text.h"

namespace Plankat {

bool TCoordinateReferenceDef::IsSame(const TCoordinateReferenceDef& o) const
{
    // Comparison is exact after trimming, so "X" and "x" differ here, while IsSameFormat and the
    // format lists compare names with SameTextLatin.
    return Trim(Format) == Trim(o.Format) && Trim(Parameters) == Trim(o.Parameters) && SwitchXY == o.SwitchXY;
}

bool TCoordinateReferenceDef::IsSameDatumNotEqualXY(const TCoordinateReferenceDef& o) const
{
    return Trim(Format) == Trim(o.Format) && Trim(Parameters) == Trim(o.Parameters) && SwitchXY != o.SwitchXY;
}

TCoordinateReferenceDef TCoordinateReferenceDef::InverseXYCoordinateReferenceDef() const
{
    TCoordinateReferenceDef result = *this;
    result.SwitchXY = !SwitchXY;
    return result;
}

bool TCoordinateReferenceDef::IsSameFormat(const std::string& aFormat) const { return SameTextLatin(Format, aFormat); }

bool TCoordinateReferenceDef::IsEqual(const TCoordinateReferenceDef& o) const
{
    if (!IsSame(o) || Caption != o.Caption || FBoundingBoxValid != o.FBoundingBoxValid)
        return false;
    // Areas are compared only when both are valid, so two descriptions without an area are equal
    // whatever their stored boxes hold.
    return !FBoundingBoxValid || FBoundingBox.IsEqual(o.FBoundingBox);
}

bool TCoordinateReferenceDef::IsNull() const { return Trim(Format).empty() || Trim(Parameters).empty(); }

std::string TCoordinateReferenceDef::ToDebugString() const { return Format + ":" + Parameters; }

std::string TCoordinateReferenceDef::ToString() const
{
    // Only both empty gives ""; Format "X" with empty Parameters still gives "X:".
    if (Format.empty() && Parameters.empty())
        return {};
    return ToDebugString();
}

std::string TCoordinateReferenceDef::ToText(const std::string& aNullText) const
{
    if (IsNull())
        return aNullText;
    return "Название: " + Caption + "\r\n" +
           "Параметры: " + ToString() + "\r\n" +
           "Область определения: " + (FBoundingBoxValid ? FBoundingBox.ToString() : std::string("не определена")) + "\r\n" +
           "Координаты X и Y поменяны местами: " + (SwitchXY ? "Да" : "Нет");
}

std::string TCoordinateReferenceDef::ToCSV() const
{
    // A blank field is written as empty quotes, and a quote inside a field is doubled: a"b becomes
    // "a""b".
    auto field = [](const std::string& s) { return Trim(s).empty() ? std::string() : ReplaceAll(s, "\"", "\"\""); };
    std::string result = "\"" + field(Caption) + "\", \"" + field(Format) + "\", \"" + field(Parameters) + "\"";
    if (FBoundingBoxValid)
        result.append(", \"").append(FBoundingBox.ToString()).append("\"");
    return result;
}

bool TCoordinateReferenceDef::TryReadCSV(const std::string& aText)
{
    const std::vector<std::string> fields = ReadCsvRecord(aText);
    if (fields.size() < 3)
        return false;
    // Reading into a fresh description means SwitchXY and CSType come back at their defaults, and
    // *this changes only after the field count is checked. Fields past the fourth are ignored.
    TCoordinateReferenceDef read;
    read.Caption = fields[0];
    read.Format = fields[1];
    read.Parameters = fields[2];
    if (fields.size() > 3)
        read.TryParseBbox(fields[3]);
    *this = read;
    return true;
}

bool TCoordinateReferenceDef::TryParse(const std::string& aValue)
{
    // Splits at the first colon: "A:b:c" gives Format "A" and Parameters "b:c". All other members
    // keep their values.
    size_t colon = aValue.find(':');
    if (colon == std::string::npos)
        return false;
    Format = aValue.substr(0, colon);
    Parameters = aValue.substr(colon + 1);
    return true;
}

bool TCoordinateReferenceDef::TryParseBbox(const std::string& aValue)
{
    TCSRect box;
    // On failure the flag turns false, but the previous box stays in FBoundingBox.
    FBoundingBoxValid = box.TryParse(aValue);
    if (FBoundingBoxValid)
        FBoundingBox = box;
    return FBoundingBoxValid;
}

std::vector<std::string> ReadCsvRecord(const std::string& aText)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the field had quotes: its blanks are kept
    size_t i = 0;
    // Quoted fields are pushed exactly as read, and unquoted ones are trimmed.
    auto finish = [&] {
        fields.push_back(wasQuoted ? field : Trim(field));
        field.clear();
        wasQuoted = false;
    };
    for (; i < aText.size(); ++i) {
        const char c = aText[i];
        if (quoted) {
            // Inside quotes, a doubled quote yields one quote and skips its second half. Commas
            // and line breaks are ordinary text here.
            if (c == '"' && i + 1 < aText.size() && aText[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // Blanks before the opening quote are dropped.
            if (Trim(field).empty())
                field.clear();
            quoted = wasQuoted = true;
        } else if (c == ',') {
            finish();
        } else if (c == '\r' || c == '\n') {
            // An unquoted line break ends the record, and the rest of aText is never read.
            break;
        } else if (!wasQuoted || c > ' ') {
            // Text after a closing quote is kept, blanks there are not.
            field += c;
        }
    }
    // Pushes the last field unless the input held nothing at all. An empty text gives no fields,
    // "," gives two empty ones, and a lone pair of quotes gives one empty field.
    if (!field.empty() || wasQuoted || !fields.empty())
        finish();
    return fields;
}

namespace {
const char* TypeName(TCoordinateReferenceType aType)
{
    switch (aType) {
    case csGeographical: return "Geographic";
    case csProjection: return "Projected";
    case csLocal: return "Local";
    default: return "";
    }
}
} // namespace

void TCoordinateReferenceDef::ReadFromJson(const TJSONObject& aValue)
{
    Clear();
    // An unrecognised Type leaves CSType at csUnknown from Clear. SwitchXY is never read, so it is
    // always false after reading.
    std::string type = aValue.GetDefVariantValue("Type", TJSONVariant("Unknown")).ToString();
    if (SameTextLatin(type, "Geographic"))
        CSType = csGeographical;
    else if (SameTextLatin(type, "Projected"))
        CSType = csProjection;
    else if (SameTextLatin(type, "Local"))
        CSType = csLocal;
    Caption = aValue.GetDefVariantValue("Caption", TJSONVariant("")).ToString();
    Format = aValue.GetValue("Format").AsString();
    Parameters = aValue.GetValue("Parameters").AsString();
    if (const TJSONValue* bbox = aValue.FindValue("BBox"))
        TryParseBbox(bbox->AsString());
}

void TCoordinateReferenceDef::WriteToJson(TJSONObject& aValue) const
{
    // Clearing first drops keys left by an earlier write. SwitchXY is not written, and csUnknown
    // is written as an empty Type.
    aValue.Clear();
    aValue.Ensure("Caption").SetString(Caption);
    aValue.Ensure("Format").SetString(Format);
    aValue.Ensure("Parameters").SetString(Parameters);
    aValue.Ensure("Type").SetString(TypeName(CSType));
    if (FBoundingBoxValid)
        aValue.Ensure("BBox").SetString(FBoundingBox.ToString());
}

TCoordinateReferenceDef LocalCoordinateReferenceDef()
{
    TCoordinateReferenceDef def;
    // Format and Parameters stay empty, so this description is null under IsNull.
    def.Caption = "<Локальная система координат>";
    return def;
}

} // namespace Plankat
