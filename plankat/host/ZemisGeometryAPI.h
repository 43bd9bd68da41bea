#pragma once
// Map objects as the host hands them out: shapes, contours and their parts, semantic values,
// object queries.
#include "plankat/host/ZemisTypes.h"

namespace Plankat {

class IZemisContourPart : public virtual IZemisUnknown {
public:
    virtual int VertexCount() = 0;
    virtual void GetVertex(int anIndex, double& anX, double& anY, double& aConvexity) = 0;
    virtual void SetVertex(int anIndex, double anX, double anY, double aConvexity) = 0;
    virtual void InsertVertex(int anIndex, double anX, double anY, double aConvexity) = 0;
    virtual void DeleteVertex(int anIndex) = 0;
    virtual void Clear() = 0;
    virtual bool Closed() = 0;
    virtual void SetClosed(bool aValue) = 0;
    // True for a closed part lying inside an odd number of the contour's other closed parts.
    virtual bool IsHole() = 0;
    // False when the part has no vertices.
    virtual bool GetBounds(double& anX1, double& anY1, double& anX2, double& anY2) = 0;
};

class IZemisContour : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisContourPart> Item(int anIndex) = 0;
    virtual ZPtr<IZemisContourPart> Insert(int anIndex) = 0;
    virtual void Delete(int anIndex) = 0;
    virtual void Clear() = 0;
    // Union of the parts' bounds; false when no part has vertices.
    virtual bool GetBounds(double& anX1, double& anY1, double& anX2, double& anY2) = 0;
};

class IZemisShape : public virtual IZemisUnknown {
public:
    virtual std::string StyleID() = 0;
    virtual void SetStyleID(const std::string& aStyleId) = 0;
    virtual ZPtr<IZemisContour> Contour() = 0;
};

class IZemisShapes : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisShape> Item(int anIndex) = 0;
    virtual ZPtr<IZemisShape> Insert(int anIndex, const std::string& aStyleId) = 0;
    virtual void Delete(int anIndex) = 0;
    virtual void Clear() = 0;
};

// Semantic values of one map object, addressed by semantic table name, field name and record.
class IZemisSemData : public virtual IZemisUnknown {
public:
    virtual TZemisVariant GetValue(const std::string& aTable, const std::string& aField, int aRecord) = 0;
    // A text value is converted to the field's type; a value that does not convert fails.
    virtual void SetValue(const std::string& aTable, const std::string& aField, const TZemisVariant& aValue,
                          int aRecord) = 0;
    // The value as shown to the user; a reference-book field shows the book's display value.
    virtual std::string GetDisplayText(const std::string& aTable, const std::string& aField, int aRecord) = 0;
};

class IZemisMapObject : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string LayerID() = 0;
    virtual double X1() = 0;
    virtual double Y1() = 0;
    virtual double X2() = 0;
    virtual double Y2() = 0;
    // True while the object has changes not yet committed by UpdateChanges.
    virtual bool Modified() = 0;
    virtual ZPtr<IZemisShapes> Shapes() = 0;
    virtual ZPtr<IZemisSemData> SemData() = 0;
};

// A forward-only stream of object ids. (The host's EOF property is Eof here: EOF is a C macro.)
class IZemisMapObjectsQuery : public virtual IZemisUnknown {
public:
    virtual bool Eof() = 0;
    virtual std::string ObjectID() = 0;
    virtual void MoveNext() = 0;
};

class IZemisMapObjects : public virtual IZemisUnknown {
public:
    virtual bool IsObjectExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisMapObject> GetObject(const std::string& anId) = 0;
    virtual ZPtr<IZemisMapObject> AddObject(const std::string& aLayerId) = 0;
    virtual void DeleteObject(const std::string& anId) = 0;
    // Commits every pending object change; DropChanges forgets them.
    virtual void UpdateChanges() = 0;
    virtual void DropChanges() = 0;
    virtual ZPtr<IZemisMapObjectsQuery> QueryByLayers(const std::vector<std::string>& aLayerIds) = 0;
    // Objects having a shape in any of the styles, each once.
    virtual ZPtr<IZemisMapObjectsQuery> QueryByStyle(const std::vector<std::string>& aStyleIds, int aFlags) = 0;
};

} // namespace Plankat
