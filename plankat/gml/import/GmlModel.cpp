/*
 * Turns libxml2 element subtrees of a GML file into the model's structs. Each geometry type's
 * LoadFromXml finds its named child elements through Gml::FirstChild or ForEachChild and hands
 * each one down a level, ending in TCoordinateList::LoadFromText or ReadCoord, which turn text
 * into doubles through GmlStrToFloat. HasQualifiedName compares prefix and local name byte by byte
 * without building a string. TrimmedText returns a view either into the node's own text or into a
 * caller's buffer, so callers keep that buffer alive while they use the view.
 * TFeatureMember::LoadFromXml walks a feature's children once, keeping attribute texts and the
 * first element of each known name, and then loads geometry in a fixed order.
 */
#include "plankat/gml/import/GmlModel.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <algorithm>

namespace Plankat {

namespace {

// Marked noreturn so that a branch can end in it without a return, and the message quotes the
// whole text that failed.
[[noreturn]] void ParseError(std::string_view aText)
{
    throw EConvertError(Format("Ошибка парсинга значения \"%s\"", {aText}));
}

// Pieces of aText between single spaces (two spaces give an empty piece).
std::vector<std::string> SplitAtSpaces(std::string_view aText) { return Split(aText, ' '); }

// The number in the trimmed text of an element.
double ReadNumber(xmlNodePtr aNode)
{
    // The view from TrimmedText may point into this buffer, so the number is parsed while the
    // buffer still lives.
    std::string buffer;
    return GmlStrToFloat(Gml::TrimmedText(aNode, buffer));
}

TDPoint ReadCoord(xmlNodePtr aCoord)
{
    // A missing gml:X or gml:Y gives nullptr from FirstChild, and its text then reaches
    // GmlStrToFloat as an empty view.
    double x = ReadNumber(Gml::FirstChild(aCoord, "gml:X"));
    return {x, ReadNumber(Gml::FirstChild(aCoord, "gml:Y"))};
}

// "gml:lowerCorner" / "gml:upperCorner": "x y", further pieces ignored.
TDPoint ReadCorner(xmlNodePtr aCorner)
{
    // A missing corner gives the default point, so an envelope with one corner still yields a
    // rectangle.
    if (!aCorner)
        return {};
    std::string buffer;
    std::string_view text = Gml::TrimmedText(aCorner, buffer);
    std::vector<std::string> pieces = SplitAtSpaces(text);
    // "12.5" alone fails here, while "1 2 3" reads as (1, 2).
    if (pieces.size() < 2)
        ParseError(text);
    return {GmlStrToFloat(pieces[0]), GmlStrToFloat(pieces[1])};
}

// Visits every direct child element of that name in document order, not only the first; a null
// node visits nothing.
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
    // An element without a namespace prefix, or in a default namespace, gives its bare name.
    if (aNode->ns && aNode->ns->prefix)
        return std::string(reinterpret_cast<const char*>(aNode->ns->prefix)) + ":" + name;
    return name;
}

namespace {

// Whether the C string aText starts with aStart; then aText moves past it. Stops at the first
// difference, so most names are told apart by their first byte.
bool SkipStart(const xmlChar*& aText, std::string_view aStart)
{
    // A shorter aText ends in its zero byte, which mismatches any character of a name, so the loop
    // stops there and does not read past it.
    for (size_t i = 0; i < aStart.size(); ++i)
        if (aText[i] != static_cast<unsigned char>(aStart[i]))
            return false;
    // The text moves only on a full match, so a failed call leaves it where it was.
    aText += aStart.size();
    return true;
}

} // namespace

bool HasQualifiedName(xmlNodePtr aNode, std::string_view aQualifiedName)
{
    const xmlChar* name = aNode->name;
    // With a prefix, the part of aQualifiedName before its colon must equal the whole prefix
    // (*prefix rejects a longer one), and the rest is matched against the local name; without a
    // prefix "gml:X" never matches a bare X.
    if (aNode->ns && aNode->ns->prefix) {
        const xmlChar* prefix = aNode->ns->prefix;
        size_t colon = aQualifiedName.find(':');
        if (colon == std::string_view::npos || !SkipStart(prefix, aQualifiedName.substr(0, colon)) || *prefix)
            return false;
        aQualifiedName.remove_prefix(colon + 1);
    }
    // !*name rejects a longer name: "gml:Point" against "gml:PointMember" matches all of "Point"
    // and then fails here.
    return SkipStart(name, aQualifiedName) && !*name;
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

std::string_view TrimmedText(xmlNodePtr aNode, std::string& aBuffer)
{
    if (!aNode || !aNode->children)
        return {};
    // The usual element holds one text node: its text is read where it lies.
    xmlNodePtr only = aNode->children;
    // The fast path: one text or CDATA child is trimmed in place and aBuffer is left untouched.
    if (!only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE))
        return only->content ? TrimmedView(reinterpret_cast<const char*>(only->content)) : std::string_view();
    // Otherwise libxml2 joins the text of all descendants; it is copied into aBuffer before
    // xmlFree, so the view outlives the freed content.
    xmlChar* content = xmlNodeGetContent(aNode);
    if (!content)
        return {};
    aBuffer.assign(TrimmedView(reinterpret_cast<const char*>(content)));
    xmlFree(content);
    return aBuffer;
}

} // namespace Gml

double GmlStrToFloat(std::string_view aText)
{
    double value = 0.0;
    if (!TryStrToFloat(aText, value))
        throw EConvertError(Format("Ошибка конвертирования строкового поля \"%s\" в вещественное число", {aText}));
    return value;
}

bool TCoordinateList::IsClosed() const
{
    // Exact comparison of doubles; a one-item list counts as closed and an empty one does not.
    return !Items.empty() && Items.front().X == Items.back().X && Items.front().Y == Items.back().Y;
}

void TCoordinateList::LoadFromText(std::string_view aText)
{
    // Read in place: tuples between single spaces, "x,y" with further pieces ignored.
    std::string_view text = TrimmedView(aText);
    // Tuples are counted as spaces plus one: "1,2 3,4" gives 2, and a single tuple or an empty
    // text fails.
    size_t count = size_t(std::count(text.begin(), text.end(), ' ')) + 1;
    if (count < 2)
        ParseError(text);
    Items.clear();
    Items.reserve(count);
    for (size_t from = 0;;) {
        // find gives npos for the last tuple, which std::min turns into the end of the text.
        size_t end = std::min(text.find(' ', from), text.size());
        // Two spaces give an empty tuple, which has no comma and so fails below.
        std::string_view tuple = TrimmedView(text.substr(from, end - from));
        size_t comma = tuple.find(',');
        if (comma == std::string_view::npos)
            ParseError(tuple);
        // The y piece stops at the next comma: "1,2,3" reads as (1, 2).
        std::string_view y = tuple.substr(comma + 1);
        double x = GmlStrToFloat(tuple.substr(0, comma));
        Items.push_back({x, GmlStrToFloat(y.substr(0, y.find(',')))});
        if (end == text.size())
            break;
        from = end + 1;
    }
}

void TLinearRing::LoadFromXml(xmlNodePtr aNode)
{
    // Without gml:coordinates the list stays empty rather than failing.
    if (xmlNodePtr coordinates = Gml::FirstChild(aNode, "gml:coordinates")) {
        std::string buffer;
        Coordinates.LoadFromText(Gml::TrimmedText(coordinates, buffer));
    }
}

void TPolygon::LoadFromXml(xmlNodePtr aNode)
{
    if (xmlNodePtr outer = Gml::FirstChild(aNode, "gml:outerBoundaryIs"))
        OuterBoundaryIs.LoadFromXml(Gml::FirstChild(outer, "gml:LinearRing"));
    ForEachChild(aNode, "gml:innerBoundaryIs", [&](xmlNodePtr inner) {
        // Each innerBoundaryIs adds a ring even when it holds no gml:LinearRing; that ring stays
        // empty.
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
    // The inner call may give nullptr, which the outer FirstChild tolerates.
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
        // A box with fewer than two coords leaves Rect as it was; further coords are ignored.
        if (coords.size() >= 2)
            Rect = TDRect::FromPoints(ReadCoord(coords[0]), ReadCoord(coords[1]));
    }
    if (xmlNodePtr envelope = Gml::FirstChild(aNode, "gml:Envelope")) {
        SrsName = Xml::Attribute(envelope, "srsName");
        Rect = TDRect::FromPoints(ReadCorner(Gml::FirstChild(envelope, "gml:lowerCorner")),
                                  ReadCorner(Gml::FirstChild(envelope, "gml:upperCorner")));
    }
}

// FValues is sized to the type's attributes, so an attribute index is also a value index.
TFeatureMember::TFeatureMember(const TFeatureType& aType) : FType(&aType), FValues(aType.Attributes.size()) {}

int TFeatureMember::ParameterIndex(const TFeatureType& aType, std::string_view aName)
{
    // The identifiers take 0 and 1 and attribute i takes i + 2: attribute 3 maps to 5, and an
    // unknown name maps to -1.
    if (aName == "GLOBALID")
        return 0;
    if (aName == "CLASSID")
        return 1;
    int i = AttributeIndex(aType, aName);
    return i < 0 ? -1 : i + 2;
}

const std::string& TFeatureMember::ParameterAt(int anIndex) const
{
    static const std::string cNone;
    // A negative index returns the function-local empty string, whose reference stays valid after
    // the call.
    return anIndex < 0 ? cNone : anIndex == 0 ? GLOBALID : anIndex == 1 ? CLASSID : FValues[size_t(anIndex - 2)];
}

const std::string& TFeatureMember::GetParameterValue(std::string_view aName) const
{
    return ParameterAt(ParameterIndex(*FType, aName));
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
    std::string buffer;
    // One pass over the children finds the first element of each name; the geometry is read after
    // it in a fixed order. Identifier and attribute elements carry no prefix.
    enum { eGlobalId, eClassId, eMultiPolygon, eMultiLineString, eMultiPoint, ePointMember, eCount };
    static constexpr std::string_view cNames[eCount] = {"GLOBALID", "CLASSID", "gml:MultiPolygon", "gml:MultiLineString",
                                                         "gml:MultiPoint", "gml:pointMember"};
    xmlNodePtr named[eCount] = {};
    // Marks attributes already set, so a repeated element keeps its first text.
    std::vector<char> found(FValues.size());
    // Cleared up front, so an attribute absent from this element is left empty.
    for (std::string& value : FValues)
        value.clear();
    for (xmlNodePtr n = aNode->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // Only elements without a prefix are looked up as attributes; the loop below still checks
        // the same element for a known name.
        if (!n->ns || !n->ns->prefix) {
            int i = AttributeIndex(*FType, reinterpret_cast<const char*>(n->name));
            if (i >= 0 && !found[size_t(i)]) {
                found[size_t(i)] = 1;
                // The view is copied into the string here, so the buffer can be reused by the next
                // call.
                FValues[size_t(i)] = Gml::TrimmedText(n, buffer);
            }
        }
        for (int k = 0; k < eCount; ++k)
            if (!named[k] && Gml::HasQualifiedName(n, cNames[k])) {
                named[k] = n;
                // One element fills at most one slot, and a filled slot keeps the first element of
                // its name.
                break;
            }
    }
    // Each identifier is copied before the next TrimmedText call reuses the buffer.
    GLOBALID = Gml::TrimmedText(named[eGlobalId], buffer);
    CLASSID = Gml::TrimmedText(named[eClassId], buffer);
    if (named[eMultiPolygon])
        MultiPolygon.LoadFromXml(named[eMultiPolygon]);
    if (named[eMultiLineString])
        MultiLineString.LoadFromXml(named[eMultiLineString]);
    if (named[eMultiPoint])
        MultiPoint.LoadFromXml(named[eMultiPoint]);
    // A gml:pointMember directly under the feature is appended after the points of its
    // gml:MultiPoint.
    if (named[ePointMember])
        MultiPoint.AddPointMember(named[ePointMember]);
}

std::unique_ptr<TFeatureMember> CreateFeatureMember(std::string_view anElementName)
{
    const TFeatureType* type = FindFeatureType(anElementName);
    if (!type)
        throw Exception(Format("Не определен класс \"%s\"", {anElementName}));
    return std::make_unique<TFeatureMember>(*type);
}

} // namespace Plankat
