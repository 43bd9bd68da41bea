#include "plankat/gml/import/GmlModel.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

namespace {

[[noreturn]] void ParseError(std::string_view aText)
{
    throw EConvertError(Format("Ошибка парсинга значения \"%s\"", {aText}));
}

// Pieces of aText between single spaces (two spaces give an empty piece).
std::vector<std::string> SplitAtSpaces(std::string_view aText) { return Split(aText, ' '); }

TDPoint ReadCoord(xmlNodePtr aCoord)
{
    return {GmlStrToFloat(Gml::TrimmedText(Gml::FirstChild(aCoord, "gml:X"))),
            GmlStrToFloat(Gml::TrimmedText(Gml::FirstChild(aCoord, "gml:Y")))};
}

// "gml:lowerCorner" / "gml:upperCorner": "x y", further pieces ignored.
TDPoint ReadCorner(xmlNodePtr aCorner)
{
    if (!aCorner)
        return {};
    std::string text = Gml::TrimmedText(aCorner);
    std::vector<std::string> pieces = SplitAtSpaces(text);
    if (pieces.size() < 2)
        ParseError(text);
    return {GmlStrToFloat(pieces[0]), GmlStrToFloat(pieces[1])};
}

template <class F> void ForEachChild(xmlNodePtr aNode, std::string_view aName, F&& aHandler)
{
    if (!aNode)
        return;
    for (xmlNodePtr n = aNode->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && Gml::HasQualifiedName(n, aName))
            aHandler(n);
}

} // namespace

namespace Gml {

std::string QualifiedName(xmlNodePtr aNode)
{
    const char* name = reinterpret_cast<const char*>(aNode->name);
    if (aNode->ns && aNode->ns->prefix)
        return std::string(reinterpret_cast<const char*>(aNode->ns->prefix)) + ":" + name;
    return name;
}

bool HasQualifiedName(xmlNodePtr aNode, std::string_view aQualifiedName)
{
    std::string_view name = reinterpret_cast<const char*>(aNode->name);
    if (!aNode->ns || !aNode->ns->prefix)
        return name == aQualifiedName;
    std::string_view prefix = reinterpret_cast<const char*>(aNode->ns->prefix);
    return aQualifiedName.size() == prefix.size() + 1 + name.size() && aQualifiedName.starts_with(prefix) &&
           aQualifiedName[prefix.size()] == ':' && aQualifiedName.ends_with(name);
}

xmlNodePtr FirstChild(xmlNodePtr aNode, std::string_view aQualifiedName)
{
    if (!aNode)
        return nullptr;
    for (xmlNodePtr n = aNode->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && HasQualifiedName(n, aQualifiedName))
            return n;
    return nullptr;
}

xmlNodePtr FirstChildElement(xmlNodePtr aNode)
{
    for (xmlNodePtr n = aNode ? aNode->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            return n;
    return nullptr;
}

std::string TrimmedText(xmlNodePtr aNode)
{
    if (!aNode)
        return {};
    xmlChar* content = xmlNodeGetContent(aNode);
    if (!content)
        return {};
    std::string result = Trim(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return result;
}

} // namespace Gml

double GmlStrToFloat(std::string_view aText)
{
    double value = 0.0;
    if (!TryStrToFloat(ReplaceAll(aText, ",", "."), value))
        throw EConvertError(Format("Ошибка конвертирования строкового поля \"%s\" в вещественное число", {aText}));
    return value;
}

bool TCoordinateList::IsClosed() const
{
    return !Items.empty() && Items.front().X == Items.back().X && Items.front().Y == Items.back().Y;
}

void TCoordinateList::LoadFromText(std::string_view aText)
{
    std::string text = Trim(aText);
    std::vector<std::string> tuples = SplitAtSpaces(text);
    if (tuples.size() < 2)
        ParseError(text);
    Items.clear();
    Items.reserve(tuples.size());
    for (const std::string& tuple : tuples) {
        std::string trimmed = Trim(tuple);
        std::vector<std::string> parts = Split(trimmed, ',');
        if (parts.size() < 2)
            ParseError(trimmed);
        Items.push_back({GmlStrToFloat(parts[0]), GmlStrToFloat(parts[1])});
    }
}

void TLinearRing::LoadFromXml(xmlNodePtr aNode)
{
    if (xmlNodePtr coordinates = Gml::FirstChild(aNode, "gml:coordinates"))
        Coordinates.LoadFromText(Gml::TrimmedText(coordinates));
}

void TPolygon::LoadFromXml(xmlNodePtr aNode)
{
    if (xmlNodePtr outer = Gml::FirstChild(aNode, "gml:outerBoundaryIs"))
        OuterBoundaryIs.LoadFromXml(Gml::FirstChild(outer, "gml:LinearRing"));
    ForEachChild(aNode, "gml:innerBoundaryIs", [&](xmlNodePtr inner) {
        InnerBoundaries.emplace_back().LoadFromXml(Gml::FirstChild(inner, "gml:LinearRing"));
    });
}

void TMultiPolygon::LoadFromXml(xmlNodePtr aNode)
{
    ForEachChild(aNode, "gml:polygonMember", [&](xmlNodePtr member) {
        PolygonMembers.emplace_back().LoadFromXml(Gml::FirstChild(member, "gml:Polygon"));
    });
}

void TMultiLineString::LoadFromXml(xmlNodePtr aNode)
{
    ForEachChild(aNode, "gml:lineStringMember", [&](xmlNodePtr member) {
        LineStringMembers.emplace_back().LoadFromXml(Gml::FirstChild(member, "gml:LineString"));
    });
}

void TMultiPoint::AddPointMember(xmlNodePtr aPointMember)
{
    xmlNodePtr coord = Gml::FirstChild(Gml::FirstChild(aPointMember, "gml:Point"), "gml:coord");
    PointMembers.push_back(coord ? ReadCoord(coord) : TDPoint{});
}

void TMultiPoint::LoadFromXml(xmlNodePtr aNode)
{
    ForEachChild(aNode, "gml:pointMember", [&](xmlNodePtr member) { AddPointMember(member); });
}

void TBoundedBy::LoadFromXml(xmlNodePtr aNode)
{
    if (xmlNodePtr box = Gml::FirstChild(aNode, "gml:Box")) {
        std::vector<xmlNodePtr> coords;
        ForEachChild(box, "gml:coord", [&](xmlNodePtr c) { coords.push_back(c); });
        if (coords.size() >= 2)
            Rect = TDRect::FromPoints(ReadCoord(coords[0]), ReadCoord(coords[1]));
    }
    if (xmlNodePtr envelope = Gml::FirstChild(aNode, "gml:Envelope")) {
        SrsName = Xml::Attribute(envelope, "srsName");
        Rect = TDRect::FromPoints(ReadCorner(Gml::FirstChild(envelope, "gml:lowerCorner")),
                                  ReadCorner(Gml::FirstChild(envelope, "gml:upperCorner")));
    }
}

TFeatureMember::TFeatureMember(const TFeatureType& aType) : FType(&aType), FValues(aType.Attributes.size()) {}

std::string TFeatureMember::GetParameterValue(std::string_view aName) const
{
    if (aName == "GLOBALID")
        return GLOBALID;
    if (aName == "CLASSID")
        return CLASSID;
    for (size_t i = 0; i < FValues.size(); ++i)
        if (FType->Attributes[i] == aName)
            return FValues[i];
    return {};
}

TGmlGeometryType TFeatureMember::GetGeometryType() const
{
    TGmlGeometryTypes kinds = GetGeometryTypes();
    if (!MultiLineString.LineStringMembers.empty() && Contains(kinds, TGmlGeometryType::gtLineString))
        return TGmlGeometryType::gtLineString;
    if (!MultiPolygon.PolygonMembers.empty() && Contains(kinds, TGmlGeometryType::gtPolygon))
        return TGmlGeometryType::gtPolygon;
    if (!MultiPoint.PointMembers.empty() && Contains(kinds, TGmlGeometryType::gtPoint))
        return TGmlGeometryType::gtPoint;
    return TGmlGeometryType::gtNone;
}

void TFeatureMember::LoadFromXml(xmlNodePtr aNode)
{
    GLOBALID = Gml::TrimmedText(Gml::FirstChild(aNode, "GLOBALID"));
    CLASSID = Gml::TrimmedText(Gml::FirstChild(aNode, "CLASSID"));
    if (xmlNodePtr n = Gml::FirstChild(aNode, "gml:MultiPolygon"))
        MultiPolygon.LoadFromXml(n);
    if (xmlNodePtr n = Gml::FirstChild(aNode, "gml:MultiLineString"))
        MultiLineString.LoadFromXml(n);
    if (xmlNodePtr n = Gml::FirstChild(aNode, "gml:MultiPoint"))
        MultiPoint.LoadFromXml(n);
    if (xmlNodePtr n = Gml::FirstChild(aNode, "gml:pointMember"))
        MultiPoint.AddPointMember(n);
    for (size_t i = 0; i < FValues.size(); ++i)
        FValues[i] = Gml::TrimmedText(Gml::FirstChild(aNode, FType->Attributes[i]));
}

std::unique_ptr<TFeatureMember> CreateFeatureMember(std::string_view anElementName)
{
    const TFeatureType* type = FindFeatureType(anElementName);
    if (!type)
        throw Exception(Format("Не определен класс \"%s\"", {anElementName}));
    return std::make_unique<TFeatureMember>(*type);
}

} // namespace Plankat
