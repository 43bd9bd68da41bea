#pragma once
// The in-memory model of a GML file of territorial-planning objects: geometry elements and feature
// members, each read from its element of an expanded document subtree. Qualified names are matched
// with the "gml:" prefix spelled out; feature and attribute elements carry no prefix. A missing child
// element leaves its part empty. Bad number texts raise EConvertError with the offending text.
#include "plankat/geometry/GeometryTypes.h"
#include "plankat/gml/import/FeatureTypes.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Plankat {

// Parses one number of a GML text: "," counts as ".". Throws EConvertError
// "Ошибка конвертирования строкового поля "%s" в вещественное число".
double GmlStrToFloat(std::string_view aText);

struct TCoordinate {
    double X = 0.0;
    double Y = 0.0;
};

// The tuples of a "gml:coordinates" text ("x,y x,y ..."); at least two once loaded.
struct TCoordinateList {
    std::vector<TCoordinate> Items;
    // First and last items have exactly equal X and Y.
    bool IsClosed() const;
    void LoadFromText(std::string_view aText);
};

// "gml:LinearRing" or "gml:LineString": the list of its child "gml:coordinates".
struct TLinearRing {
    TCoordinateList Coordinates;
    void LoadFromXml(xmlNodePtr aNode);
};
using TLineString = TLinearRing;

struct TPolygon {
    TLinearRing OuterBoundaryIs;
    std::vector<TLinearRing> InnerBoundaries;
    void LoadFromXml(xmlNodePtr aNode);
};

struct TMultiPolygon {
    std::vector<TPolygon> PolygonMembers;
    void LoadFromXml(xmlNodePtr aNode);
};

struct TMultiLineString {
    std::vector<TLineString> LineStringMembers;
    void LoadFromXml(xmlNodePtr aNode);
};

struct TMultiPoint {
    std::vector<TDPoint> PointMembers;
    void LoadFromXml(xmlNodePtr aNode);
    // Appends the point of a "gml:pointMember" ((0, 0) when its "gml:Point" or "gml:coord" is missing).
    void AddPointMember(xmlNodePtr aPointMember);
};

// "gml:boundedBy": a "gml:Box" of two "gml:coord", or a "gml:Envelope" (read second, so it wins).
struct TBoundedBy {
    TDRect Rect;
    std::string SrsName;
    void LoadFromXml(xmlNodePtr aNode);
};

// One feature of a file: its type, identifiers, attribute texts and geometry.
class TFeatureMember {
public:
    explicit TFeatureMember(const TFeatureType& aType);

    std::string GLOBALID;
    std::string CLASSID;
    TMultiPolygon MultiPolygon;
    TMultiLineString MultiLineString;
    TMultiPoint MultiPoint;

    std::string_view GetName() const { return FType->Name; }
    // "GLOBALID", "CLASSID" or an attribute of the type (names compared exactly); otherwise "".
    const std::string& GetParameterValue(std::string_view aName) const;
    // Where GetParameterValue finds that name in any member of aType (-1: nowhere), for ParameterAt.
    static int ParameterIndex(const TFeatureType& aType, std::string_view aName);
    // GetParameterValue by an index from ParameterIndex for this member's type.
    const std::string& ParameterAt(int anIndex) const;
    const TFeatureType& Type() const { return *FType; }
    TGmlGeometryTypes GetGeometryTypes() const { return FType->GeometryTypes; }
    // The kind to import: line, else polygon, else point, among those present and accepted.
    TGmlGeometryType GetGeometryType() const;
    void LoadFromXml(xmlNodePtr aNode);

private:
    friend class TFeatureMemberSpool;
    const TFeatureType* FType;
    std::vector<std::string> FValues; // parallel to FType->Attributes
};

// A new member of the type named by the element name; throws Exception
// "Не определен класс "%s"" for a name that is not a feature type.
std::unique_ptr<TFeatureMember> CreateFeatureMember(std::string_view anElementName);

struct TFeatureCollection {
    TBoundedBy BoundedBy;
    std::vector<std::unique_ptr<TFeatureMember>> FeatureMembers;
};

namespace Gml {
// "prefix:name" of an element, or its bare name without a namespace prefix.
std::string QualifiedName(xmlNodePtr aNode);
// QualifiedName(aNode) == aQualifiedName, without building the name.
bool HasQualifiedName(xmlNodePtr aNode, std::string_view aQualifiedName);
// The first child element with that qualified name, or nullptr.
xmlNodePtr FirstChild(xmlNodePtr aNode, std::string_view aQualifiedName);
// The first child element (any name), or nullptr.
xmlNodePtr FirstChildElement(xmlNodePtr aNode);
// Trimmed text of the node and its descendants; "" for nullptr. Read in place where the node holds
// it as one piece, else kept in aBuffer: valid while both live.
std::string_view TrimmedText(xmlNodePtr aNode, std::string& aBuffer);
} // namespace Gml

} // namespace Plankat
