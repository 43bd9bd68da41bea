/*
 * Turns the map objects of one host layer into the features of a GML file. WriteBegin takes the
 * fields of the first semantic table, opens the XML writer on the file and continues inside the
 * root element. Each WriteObject reads the object's shapes and rejects self-intersecting or legend
 * objects into FErrors. Objects that pass are written as one group of attributes then geometry,
 * which is dropped whole on an exception. WriteEnd closes the open elements and puts the head,
 * with the bounds as they stand then, before the body. Every coordinate goes through the
 * transformation and is written with 8 decimals, and FText is a scratch buffer shared by the
 * number-writing methods.
 */
#include "plankat/gml/export/GmlWriter.h"

#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/geometry/Contour.h"
#include "plankat/geometry/ContourArcInterpolation.h"
#include "plankat/geometry/EdgeIntersection.h"
#include "plankat/geometry/ZemisContours.h"
#include "plankat/gml/FieldElementNames.h"
#include "plankat/gml/export/FeatureElements.h"
#include "plankat/host/ZemisMetadataAPI.h"
#include "plankat/support/CivilDate.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <algorithm>
#include <cmath>

namespace Plankat {

namespace {

// The table whose CLASSID and GLOBALID the check reads; it is independent of the table whose
// fields are written.
const char* const cCharacteristicsTable = "Характеристики";
const char* const cRoot = "gml:FeatureCollection";
// Segment count handed to the arc interpolation when a shape has arcs.
constexpr int cCircleSegmentCount = 50;
// Only parts with 3 to 1000 vertexes, both included, are tested for self-intersection.
constexpr int cMinCheckedVertexes = 3;
constexpr int cMaxCheckedVertexes = 1000;

// True as soon as any vertex of any part has a convexity farther from zero than
// cStraightConvexity, in either direction; such a shape gets chords before it is written.
bool HasArcs(const TContour& aContour)
{
    for (int i = 0; i < aContour.Count(); ++i)
        for (const TDVertex& v : aContour[i].Vertexes())
            if (std::fabs(v.Convexity) > cStraightConvexity)
                return true;
    return false;
}

// Integer 0, or a number or text that reads as 0; null is not 0.
bool IsZero(const TZemisVariant& aValue)
{
    switch (aValue.Kind()) {
    case TZemisVariant::vkInteger: return aValue.Integer() == 0;
    case TZemisVariant::vkFloat: return aValue.Float() == 0.0;
    case TZemisVariant::vkString: {
        double v = 0;
        return TryStrToFloat(aValue.String(), v) && v == 0.0;
    }
    default: return false;
    }
}

// A semantic value as the file holds it: floats in the general form with up to 15 digits ("0.3",
// "1E-5", "1E20"); dates as the Russian short date "dd.mm.yyyy", followed by the time "h:mm:ss" when
// it is not midnight (whole seconds, milliseconds cut off); anything else in its plain text form.
// The file is the same whatever the machine's locale.
std::string ValueText(const TZemisVariant& aValue)
{
    if (aValue.Kind() == TZemisVariant::vkFloat)
        return FloatToStr(aValue.Float());
    if (aValue.Kind() != TZemisVariant::vkDate)
        return aValue.AsString();
    // Days since 1899-12-30; before that day the fraction still counts forward from the day's start.
    const double value = aValue.Date().Value;
    // The int64_t cast truncates toward zero, so -1.25 gives day -1 and fraction 0.25, which is
    // 06:00 on the day before the epoch day.
    int64_t days = int64_t(value);
    int64_t ms = std::llround(std::fabs(value - double(days)) * 86400000.0);
    // Rounding can reach a whole day: 0.99999999999 gives 86400000 ms, which becomes day 1 at
    // 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    const TCivilDate date = DaysToCivilDate(days);
    const int64_t seconds = ms / 1000;
    std::string text = Format("%.2d.%.2d.%.4d", {date.Day, date.Month, date.Year});
    // Example: 0.5 is 43200 s, giving "30.12.1899 12:00:00"; a value less than one second past
    // midnight shows no time.
    if (seconds > 0)
        text += Format(" %d:%.2d:%.2d", {seconds / 3600, seconds / 60 % 60, seconds % 60});
    return text;
}

} // namespace

// A shape read from the host: the contour as stored (arcs kept) and, once approximated, with chords.
struct TWriter::TShapeGeometry {
    // The shape's parts; WriteGeometry replaces arcs by chords in place.
    TContour Contour;
    // One flag per part of Contour, true for a hole; filled only when the shape has at least two
    // closed parts, and empty otherwise.
    std::vector<bool> Holes;
    // True when any flag in Holes is set; it decides whether the shape goes into the shared
    // multi-polygon.
    bool HasHoles = false;
};

TWriter::TWriter(ZPtr<IZemisLayer> aLayer, std::string aTargetCsName, std::string aFileName, const TDRect& aLayerBounds,
                 const TImpExpTransformation& aTransformation)
    : FLayer(std::move(aLayer)), FTransformation(aTransformation), FLayerBounds(aLayerBounds),
      FFileName(std::move(aFileName)), FTargetCsName(std::move(aTargetCsName))
{
    FLayerName = FLayer->Name();
    // An empty element name means the layer matches no feature type, and the writer is not built.
    FFeatureElement = std::string(FeatureElementOfLayer(FLayerName));
    if (FFeatureElement.empty())
        throw EPlankatAddonException(Format("Слой \"%s\" не соответствует ни одному типу объектов GML", {FLayerName}));
}

void TWriter::WriteBegin()
{
    // Only the first semantic table supplies fields; a layer without tables writes no attribute
    // elements.
    auto tables = FLayer->SemTables();
    if (tables->Count() > 0) {
        auto table = tables->Item(0);
        FSemTableName = table->Name();
        auto fields = table->FieldInfos();
        for (int i = 0, n = fields->Count(); i < n; ++i) {
            std::string name = fields->Item(i)->FieldName();
            // ID and SIMID are skipped in any Latin letter case.
            if (SameTextLatin(name, "ID") || SameTextLatin(name, "SIMID"))
                continue;
            // Each field keeps its host name for reading values and its GML element name for
            // writing them.
            FFields.push_back({name, GmlElementNameOfField(name)});
        }
    }
    FXml.Open(FFileName);
    FXml.ContinueInside(cRoot);
}

void TWriter::WriteEnd()
{
    // Closes every element still open on the body writer, the root included, before the head is
    // joined to it.
    while (FXml.Depth() > 0)
        FXml.EndElement();
    // The head goes first: the bounds may still change while objects are written.
    TXmlStreamWriter head;
    head.WriteDeclaration();
    head.StartElement(cRoot);
    head.Attribute("xmlns", "http://fgistp");
    head.Attribute("xmlns:xlink", "http://www.w3.org/1999/xlink");
    head.Attribute("xmlns:gml", "http://www.opengis.net/gml");
    head.Attribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    WriteBoundedBy(head);
    FXml.Close(head.Buffered());
}

void TWriter::WriteBoundedBy(TXmlStreamWriter& aXml)
{
    // An empty layer rectangle is replaced by the zero rectangle, which is then transformed like
    // any other.
    TDRect bounds = FLayerBounds.IsEmpty() ? TDRect{0, 0, 0, 0} : FLayerBounds;
    FTransformation.Transform(bounds);
    // Returns a copy of FText, so the two calls in one expression give two independent strings.
    auto number = [this](double aValue) {
        FText.clear();
        AppendFixed(FText, aValue, 8);
        return FText;
    };
    aXml.StartElement("gml:boundedBy");
    if (!FTargetCsName.empty()) {
        aXml.StartElement("gml:Envelope");
        aXml.Attribute("srsName", FTargetCsName);
        aXml.TextElement("gml:lowerCorner", number(bounds.X1) + " " + number(bounds.Y1));
        aXml.TextElement("gml:upperCorner", number(bounds.X2) + " " + number(bounds.Y2));
    } else {
        // Without a target system name the corners go out as two gml:coord elements; WriteCoord
        // does not transform them, because the bounds already are.
        aXml.StartElement("gml:Box");
        WriteCoord(aXml, {bounds.X1, bounds.Y1});
        WriteCoord(aXml, {bounds.X2, bounds.Y2});
    }
    aXml.EndElement();
    aXml.EndElement();
}

bool TWriter::WriteObject(IZemisMapObject& aMapObject)
{
    auto semData = aMapObject.SemData();
    auto shapes = aMapObject.Shapes();
    // All shapes are read and converted before the check, which looks at every part.
    std::vector<TShapeGeometry> geometry(size_t(shapes->Count()));
    for (size_t i = 0; i < geometry.size(); ++i)
        ZemisContourToContour(*shapes->Item(int(i))->Contour(), geometry[i].Contour);
    // The check sees the contours as stored, with arcs, not their chords.
    if (!CheckObject(aMapObject, *semData, geometry))
        return false;
    // Nothing of the object counts as written until CommitGroup; on any exception the group is
    // rolled back and the exception passes on.
    FXml.BeginGroup();
    try {
        FXml.StartElement("gml:featureMember");
        FXml.StartElement(FFeatureElement);
        WriteAttributes(*semData);
        WriteGeometry(geometry);
        FXml.EndElement();
        FXml.EndElement();
    } catch (...) {
        FXml.RollbackGroup();
        throw;
    }
    FXml.CommitGroup();
    return true;
}

bool TWriter::CheckObject(IZemisMapObject& aMapObject, IZemisSemData& aSemData, const std::vector<TShapeGeometry>& aShapes)
{
    bool selfIntersected = false;
    for (const TShapeGeometry& shape : aShapes)
        for (int i = 0; i < shape.Contour.Count() && !selfIntersected; ++i) {
            const TContourPart& part = shape.Contour[i];
            int n = part.VertexCount();
            selfIntersected = n >= cMinCheckedVertexes && n <= cMaxCheckedVertexes && IsContourPartSelfIntersected(part, 1e-8);
        }
    // A legend is an object whose CLASSID in the characteristics table reads as zero; a null
    // CLASSID is not a legend.
    bool legend = IsZero(aSemData.GetValue(cCharacteristicsTable, "CLASSID", 0));
    if (!selfIntersected && !legend)
        return true;
    std::string globalId;
    // A missing or unreadable GLOBALID leaves empty quotes in the message, and the object's
    // problem is still reported.
    try {
        globalId = aSemData.GetDisplayText(cCharacteristicsTable, "GLOBALID", 0);
    } catch (const std::exception&) {
    }
    std::string id = aMapObject.ID();
    // An object can get both messages; either one keeps it out of the file.
    if (selfIntersected)
        FErrors.push_back(Format("Объект \"%s\" (%s) содержит самопересекающийся контур", {globalId, id}));
    if (legend)
        FErrors.push_back(Format("Объект \"%s\" (%s) является легендой", {globalId, id}));
    return false;
}

void TWriter::WriteAttributes(IZemisSemData& aSemData)
{
    for (const TField& field : FFields) {
        // Only row 0 is read; a null value writes no element, so the field is absent rather than
        // empty.
        TZemisVariant value = aSemData.GetValue(FSemTableName, field.Name, 0);
        if (!value.IsNull())
            FXml.TextElement(field.Element, ValueText(value));
    }
}

// Shapes with holes first, all their polygons in one multi-polygon; then every other shape on its own.
void TWriter::WriteGeometry(std::vector<TShapeGeometry>& aShapes)
{
    for (TShapeGeometry& shape : aShapes) {
        // Arcs become chords here, before holes are found, so the nesting test and the written
        // coordinates both use the chords.
        if (HasArcs(shape.Contour)) {
            TContourArcInterpolation chords;
            chords.Build(shape.Contour, cCircleSegmentCount);
            shape.Contour = chords.Contour();
        }
        int closed = 0;
        for (int i = 0; i < shape.Contour.Count(); ++i)
            closed += shape.Contour[i].Closed() ? 1 : 0;
        // Holes come from the rings' nesting, not from the host's hole flags: stored flags may be stale
        // or wrong, and each hole must go under the outer ring that actually holds it.
        if (closed >= 2) {
            shape.Contour.CalcHoles(shape.Holes);
            for (bool hole : shape.Holes)
                shape.HasHoles = shape.HasHoles || hole;
        }
    }
    // All shapes with holes share one gml:MultiPolygon, opened at the first such shape and closed
    // after the last.
    bool multiPolygon = false;
    for (const TShapeGeometry& shape : aShapes)
        if (shape.HasHoles) {
            if (!multiPolygon)
                FXml.StartElement("gml:MultiPolygon");
            multiPolygon = true;
            WritePolygonMembers(shape.Contour, shape.Holes);
        }
    if (multiPolygon)
        FXml.EndElement();
    for (const TShapeGeometry& shape : aShapes)
        if (!shape.HasHoles)
            WritePlainShape(shape.Contour);
}

// One polygon per outer ring, holding every hole that has a vertex inside or on that ring.
void TWriter::WritePolygonMembers(const TContour& aContour, const std::vector<bool>& aHoles)
{
    for (int i = 0; i < aContour.Count(); ++i) {
        if (aHoles[size_t(i)])
            continue;
        const TContourPart& outer = aContour[i];
        FXml.StartElement("gml:polygonMember");
        FXml.StartElement("gml:Polygon");
        WriteRing("gml:outerBoundaryIs", outer);
        // Each hole is tested against each outer ring, so a hole with vertexes in two outer rings
        // is written under both, and a hole lying in none is not written.
        for (int j = 0; j < aContour.Count(); ++j) {
            if (!aHoles[size_t(j)])
                continue;
            const TContourPart& hole = aContour[j];
            for (const TDVertex& v : hole.Vertexes())
                if (outer.ContainsPoint(v.Point(), 0) != 0) {
                    WriteRing("gml:innerBoundaryIs", hole);
                    break;
                }
        }
        FXml.EndElement();
        FXml.EndElement();
    }
}

// One-vertex parts as points; rings in one multi-polygon, lines in one multi-line string, the
// containers in the order their first part comes.
void TWriter::WritePlainShape(const TContour& aContour)
{
    enum TKind { kPoint, kRing, kLine, kNone };
    // Empty parts are kNone and are skipped everywhere; a part with one vertex is a point whatever
    // its closed flag.
    auto kind = [&](int i) {
        const TContourPart& part = aContour[i];
        int n = part.VertexCount();
        return n == 0 ? kNone : n == 1 ? kPoint : part.Closed() ? kRing : kLine;
    };
    std::vector<TKind> order;
    // Each point gets its own entry, rings and lines only one entry at their first occurrence.
    // Example: line, point, ring, point, line gives order line, point, ring, point, that is a
    // multi-line string with both lines, the first point, a multi-polygon, then the second point.
    for (int i = 0; i < aContour.Count(); ++i) {
        TKind k = kind(i);
        if (k == kPoint)
            order.push_back(k);
        else if (k != kNone && std::find(order.begin(), order.end(), k) == order.end())
            order.push_back(k);
    }
    // For each kPoint entry, point walks forward to the next point part, so points come out in
    // part order.
    int point = 0;
    for (TKind k : order) {
        if (k == kPoint) {
            while (kind(point) != kPoint)
                ++point;
            WritePoint(aContour[point++].Point(0));
            continue;
        }
        FXml.StartElement(k == kRing ? "gml:MultiPolygon" : "gml:MultiLineString");
        for (int i = 0; i < aContour.Count(); ++i) {
            if (kind(i) != k)
                continue;
            if (k == kRing) {
                FXml.StartElement("gml:polygonMember");
                FXml.StartElement("gml:Polygon");
                WriteRing("gml:outerBoundaryIs", aContour[i]);
            } else {
                FXml.StartElement("gml:lineStringMember");
                FXml.StartElement("gml:LineString");
                WriteCoordinates(aContour[i]);
            }
            FXml.EndElement();
            FXml.EndElement();
        }
        FXml.EndElement();
    }
}

void TWriter::WriteRing(const char* aBoundary, const TContourPart& aPart)
{
    FXml.StartElement(aBoundary);
    FXml.StartElement("gml:LinearRing");
    WriteCoordinates(aPart);
    FXml.EndElement();
    FXml.EndElement();
}

void TWriter::WriteCoordinates(const TContourPart& aPart)
{
    // FText is reused: it is cleared here and filled with "x,y" pairs separated by spaces.
    FText.clear();
    const auto& vertexes = aPart.Vertexes();
    for (size_t i = 0; i < vertexes.size(); ++i) {
        if (i > 0)
            FText += ' ';
        AppendPoint(FText, vertexes[i].Point());
    }
    // A closed part repeats its first vertex at the end: a four-vertex square gives five pairs.
    if (aPart.Closed() && !vertexes.empty()) {
        FText += ' ';
        AppendPoint(FText, vertexes[0].Point());
    }
    FXml.StartElement("gml:coordinates");
    FXml.TrustedText(FText);
    FXml.EndElement();
}

TDPoint TWriter::Transformed(TDPoint aPoint) const
{
    TDPoint r;
    FTransformation.Transform(aPoint.X, aPoint.Y, r.X, r.Y);
    // Inside WriteObject this exception rolls back the object's group.
    if (!std::isfinite(r.X) || !std::isfinite(r.Y))
        throw EPlankatAddonException("Координата объекта не является конечным числом");
    return r;
}

void TWriter::AppendPoint(std::string& aText, TDPoint aPoint) const
{
    TDPoint p = Transformed(aPoint);
    // Eight decimals; x and y are joined by a comma, and pairs are separated by spaces by the
    // caller, the GML 2 coordinates defaults.
    AppendFixed(aText, p.X, 8);
    aText += ',';
    AppendFixed(aText, p.Y, 8);
}

void TWriter::WritePoint(TDPoint aPoint)
{
    // The point is transformed here because WriteCoord writes its numbers as given.
    TDPoint p = Transformed(aPoint);
    FXml.StartElement("gml:pointMember");
    FXml.StartElement("gml:Point");
    WriteCoord(FXml, p);
    FXml.EndElement();
    FXml.EndElement();
}

// "gml:coord" with "gml:X" and "gml:Y", one number each.
void TWriter::WriteCoord(TXmlStreamWriter& aXml, TDPoint aPoint)
{
    aXml.StartElement("gml:coord");
    // FText is cleared before each number, so the buffer holds one value at a time.
    for (auto [name, value] : {std::pair{"gml:X", aPoint.X}, std::pair{"gml:Y", aPoint.Y}}) {
        FText.clear();
        AppendFixed(FText, value, 8);
        aXml.StartElement(name);
        aXml.TrustedText(FText);
        aXml.EndElement();
    }
    aXml.EndElement();
}

} // namespace Plankat
