<?xml version="1.0" encoding="windows-1251"?>
<gml:FeatureCollection xmlns="http://example.org/plan" xmlns:gml="http://www.opengis.net/gml">
<gml:featureMember><Heritage><NAME>Усадьба</NAME><gml:MultiPolygon><gml:polygonMember><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>0,0 10,0 10,10 0,10 0,0</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs><gml:innerBoundaryIs><gml:LinearRing><gml:coordinates>2,2 3,2 3,3 2,2</gml:coordinates></gml:LinearRing></gml:innerBoundaryIs></gml:Polygon></gml:polygonMember></gml:MultiPolygon></Heritage></gml:featureMember>
</gml:FeatureCollection>
