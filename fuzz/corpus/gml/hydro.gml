<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns="http://example.org/plan" xmlns:gml="http://www.opengis.net/gml">
<gml:featureMember><Hydro><CLASSID>h</CLASSID><gml:MultiPolygon><gml:polygonMember><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>0,0 10,0 10,10 0,10 0,0</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs><gml:innerBoundaryIs><gml:LinearRing><gml:coordinates>2,2 3,2 3,3 2,2</gml:coordinates></gml:LinearRing></gml:innerBoundaryIs></gml:Polygon></gml:polygonMember></gml:MultiPolygon><gml:MultiLineString><gml:lineStringMember><gml:LineString><gml:coordinates>0,0 5,5 7,7</gml:coordinates></gml:LineString></gml:lineStringMember></gml:MultiLineString></Hydro></gml:featureMember>
</gml:FeatureCollection>
