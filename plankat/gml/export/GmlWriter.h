#pragma once
// Writes the map objects of one host layer into one GML 2 file of territorial-planning features:
// one feature element per object, named after the layer's feature type, holding an element per filled
// semantic field and then the object's geometry (points, multi-line strings, multi-polygons).
#include "plankat/geometry/GeometryTypes.h"
#include "plankat/host/ZemisAPI.h"
#include "plankat/support/XmlStreamWriter.h"

#include <string>
#include <vector>

namespace Plankat {

class TContour;
class TContourPart;
class TImpExpTransformation;

class TWriter {
public:
    // Nothing is created yet. A layer whose name names no feature type raises EPlankatAddonException.
    // aTargetCsName non-empty: the bounds are a "gml:Envelope" with that srsName, else a "gml:Box".
    TWriter(ZPtr<IZemisLayer> aLayer, std::string aTargetCsName, std::string aFileName, const TDRect& aLayerBounds,
            const TImpExpTransformation& aTransformation);

    // Creates the file; it takes the final name at WriteEnd (an existing file is replaced then).
    void WriteBegin();
    // Checks the object; an object that fails the check is not written, its messages go to Errors and
    // the answer is false. Host errors and refusals of the XML writer raise; the file then holds nothing
    // of the object and stays well-formed.
    bool WriteObject(IZemisMapObject& aMapObject);
    // Ends the root element and closes the file, whose head (the root start tag and the bounds) is
    // put together now: the bounds may be changed until then.
    void WriteEnd();
    void SetLayerBounds(const TDRect& aBounds) { FLayerBounds = aBounds; }

    // The check's messages, in order.
    const std::vector<std::string>& Errors() const { return FErrors; }
    const std::string& FeatureElement() const { return FFeatureElement; }

private:
    struct TShapeGeometry;
    struct TField {
        std::string Name;
        std::string Element;
    };

    bool CheckObject(IZemisMapObject& aMapObject, IZemisSemData& aSemData, const std::vector<TShapeGeometry>& aShapes);
    void WriteBoundedBy(TXmlStreamWriter& aXml);
    void WriteAttributes(IZemisSemData& aSemData);
    void WriteGeometry(std::vector<TShapeGeometry>& aShapes);
    void WritePolygonMembers(const TContour& aContour, const std::vector<bool>& aHoles);
    void WritePlainShape(const TContour& aContour);
    void WriteRing(const char* aBoundary, const TContourPart& aPart);
    void WriteCoordinates(const TContourPart& aPart);
    void WritePoint(TDPoint aPoint);
    void WriteCoord(TXmlStreamWriter& aXml, TDPoint aPoint);
    // The point through the transformation; a result that is not a finite number raises.
    TDPoint Transformed(TDPoint aPoint) const;
    void AppendPoint(std::string& aText, TDPoint aPoint) const;

    ZPtr<IZemisLayer> FLayer;
    std::string FLayerName;
    std::string FFeatureElement;
    const TImpExpTransformation& FTransformation;
    TDRect FLayerBounds;
    std::string FFileName;
    std::string FTargetCsName;
    std::string FSemTableName; // empty: the layer has no semantic table
    std::vector<TField> FFields;
    TXmlStreamWriter FXml;
    std::string FText;
    std::vector<std::string> FErrors;
};

} // namespace Plankat
