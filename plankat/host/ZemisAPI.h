#pragma once
// The Zemis host automation interface as the module sees it: abstract classes held by
// std::shared_ptr. A host object answers for another of its interfaces through
// std::dynamic_pointer_cast. Every failing host call throws EZemisHostError with the host's text.
//
// Conventions: identifiers are local ids (4-character prefix + 8 hexadecimal digits) as std::string;
// texts are UTF-8; indexed items are 0-based; an index of -1 in Insert* appends. A readable property
// `Name` is `Name()`, a writable one also has `SetName(v)`. Methods that look an object up return
// nullptr when it does not exist (the "Find..." family); "...FromID" throws for an unknown id.
#include "plankat/support/CivilDate.h"
#include "plankat/support/Exceptions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Plankat {

// The error of a failed host call; the message is the host's own error text.
class EZemisHostError : public Exception {
public:
    using Exception::Exception;
};

// A calendar date-time as the host stores it: days since 1899-12-30, the fraction is the time of day.
struct TZemisDate {
    double Value = 0.0;
    friend bool operator==(const TZemisDate&, const TZemisDate&) = default;
};

// A semantic value: null, integer, float, string, Boolean or date.
class TZemisVariant {
public:
    enum TKind { vkNull = 0, vkInteger, vkFloat, vkString, vkBoolean, vkDate };

    TZemisVariant() = default;
    TZemisVariant(std::nullptr_t) {}
    TZemisVariant(int aValue) : FValue(int64_t(aValue)) {}
    TZemisVariant(int64_t aValue) : FValue(aValue) {}
    TZemisVariant(double aValue) : FValue(aValue) {}
    TZemisVariant(bool aValue) : FValue(aValue) {}
    TZemisVariant(TZemisDate aValue) : FValue(aValue) {}
    TZemisVariant(const char* aValue) : FValue(std::string(aValue ? aValue : "")) {}
    TZemisVariant(std::string aValue) : FValue(std::move(aValue)) {}

    TKind Kind() const { return TKind(FValue.index()); }
    bool IsNull() const { return Kind() == vkNull; }

    int64_t Integer() const { return std::get<int64_t>(FValue); }
    double Float() const { return std::get<double>(FValue); }
    const std::string& String() const { return std::get<std::string>(FValue); }
    bool Boolean() const { return std::get<bool>(FValue); }
    TZemisDate Date() const { return std::get<TZemisDate>(FValue); }

    // The text form: "" for null, decimal integers, floats with up to 15 significant digits and
    // "." as separator, "True"/"False", dates as "dd.mm.yyyy" plus " hh:nn:ss" when there is a time.
    std::string AsString() const;

    friend bool operator==(const TZemisVariant&, const TZemisVariant&) = default;

private:
    std::variant<std::monostate, int64_t, double, std::string, bool, TZemisDate> FValue;
};

// Base of every host interface.
class IZemisUnknown {
public:
    virtual ~IZemisUnknown() = default;
};

template <class T> using ZPtr = std::shared_ptr<T>;

// ---- Geometry of map objects ----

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
    // Objects whose bounds meet the rectangle, of the given layers (of every layer when none is
    // given); for drawing. Hosts without a spatial index refuse it.
    virtual ZPtr<IZemisMapObjectsQuery> QueryByRect(double anX1, double anY1, double anX2, double anY2,
                                                    const std::vector<std::string>& aLayerIds)
    {
        throw EZemisHostError("Выборка объектов по области не поддерживается");
    }
};

// ---- Painters ----

class IZemisPen : public virtual IZemisUnknown {
public:
    virtual double Width() = 0;
    virtual void SetWidth(double aValue) = 0;
    virtual uint32_t Color() = 0; // 0x00BBGGRR
    virtual void SetColor(uint32_t aValue) = 0;
    virtual int Style() = 0; // 0 solid ... 5 clear
    virtual void SetStyle(int aValue) = 0;
    virtual double ViewScale() = 0;
    virtual void SetViewScale(double aValue) = 0;
};

class IZemisBrush : public virtual IZemisUnknown {
public:
    virtual uint32_t Color() = 0;
    virtual void SetColor(uint32_t aValue) = 0;
    virtual int Style() = 0; // 0 solid, 1 clear, ...
    virtual void SetStyle(int aValue) = 0;
};

class IZemisFont : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual double Size() = 0;
    virtual void SetSize(double aValue) = 0;
    virtual uint32_t Color() = 0;
    virtual void SetColor(uint32_t aValue) = 0;
    virtual double ViewScale() = 0;
    virtual void SetViewScale(double aValue) = 0;
};

// Figure kinds of a symbol picture.
enum TZemisFigureKind { fkRectangle = 0, fkRing = 1, fkEllipse = 2, fkCross = 3, fkLine = 4, fkText = 5, fkPicture = 6 };

class IZemisPictureFigure : public virtual IZemisUnknown {
public:
    virtual int Kind() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
    virtual double Left() = 0;
    virtual void SetLeft(double aValue) = 0;
    virtual double Top() = 0;
    virtual void SetTop(double aValue) = 0;
    virtual double Width() = 0;
    virtual void SetWidth(double aValue) = 0;
    virtual double Height() = 0;
    virtual void SetHeight(double aValue) = 0;
    virtual ZPtr<IZemisPen> Pen() = 0;
    virtual ZPtr<IZemisBrush> Brush() = 0;
};

// A figure of kind fkPicture: an image with its display flags.
class IZemisImageFigure : public virtual IZemisPictureFigure {
public:
    // Loads the image bytes from a file; fails for a missing or unreadable file.
    virtual void LoadFromFile(const std::string& aFileName) = 0;
    virtual std::string ImageData() = 0;
    virtual void SetImageData(const std::string& aBytes) = 0;
    virtual bool Stretch() = 0;
    virtual void SetStretch(bool aValue) = 0;
    virtual bool Proportional() = 0;
    virtual void SetProportional(bool aValue) = 0;
    virtual bool Center() = 0;
    virtual void SetCenter(bool aValue) = 0;
    virtual bool Transparent() = 0;
    virtual void SetTransparent(bool aValue) = 0;
};

class IZemisPictureFigures : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisPictureFigure> Item(int anIndex) = 0;
    virtual ZPtr<IZemisPictureFigure> Add(int aKind) = 0;
    virtual void Delete(int anIndex) = 0;
    virtual void Clear() = 0;
};

class IZemisPicture : public virtual IZemisUnknown {
public:
    virtual double X1() = 0;
    virtual void SetX1(double aValue) = 0;
    virtual double Y1() = 0;
    virtual void SetY1(double aValue) = 0;
    virtual double X2() = 0;
    virtual void SetX2(double aValue) = 0;
    virtual double Y2() = 0;
    virtual void SetY2(double aValue) = 0;
    virtual ZPtr<IZemisPictureFigures> Figures() = 0;
};

// Painter types.
enum TZemisPainterType { ptStandard = 0, ptText = 1, ptSymbol = 2 };

class IZemisPainter : public virtual IZemisUnknown {
public:
    virtual int PainterType() = 0;
    virtual std::string Comment() = 0;
    virtual void SetComment(const std::string& aValue) = 0;
};

class IZemisStandardPainter : public virtual IZemisPainter {
public:
    virtual ZPtr<IZemisPen> Pen() = 0;
    virtual ZPtr<IZemisBrush> Brush() = 0;
};

class IZemisTextPainter : public virtual IZemisPainter {
public:
    virtual ZPtr<IZemisFont> Font() = 0;
};

class IZemisSymbolPainter : public virtual IZemisPainter {
public:
    virtual int PaintMethod() = 0; // 0 single picture
    virtual void SetPaintMethod(int aValue) = 0;
    virtual double PictureZoomScale() = 0;
    virtual void SetPictureZoomScale(double aValue) = 0;
    virtual ZPtr<IZemisPicture> Picture() = 0;
};

// Serialisation formats of painter collections.
enum TZemisPaintersFormat { pfBinary = 0 };

class IZemisPainters : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisPainter> Item(int anIndex) = 0;
    virtual ZPtr<IZemisPainter> Add(int aPainterType) = 0;
    virtual void Delete(int anIndex) = 0;
    virtual void Clear() = 0;
    // Appends copies of the other collection's painters.
    virtual void AddFrom(const ZPtr<IZemisPainters>& aPainters) = 0;
    // A deep copy, independent of this collection.
    virtual ZPtr<IZemisPainters> Clone() = 0;
    // Format 0: the binary form as Base64 text.
    virtual std::string ToString(int aFormat) = 0;
    // Replaces the painters by the parsed ones; false (and nothing changed) for text that is not a
    // painter collection of that format.
    virtual bool TryParseFromString(const std::string& aText, int aFormat) = 0;
};

// ---- Metadata ----

class IZemisSemFieldInfo : public virtual IZemisUnknown {
public:
    virtual std::string FieldName() = 0;
    virtual std::string Caption() = 0;
    virtual void SetCaption(const std::string& aValue) = 0;
    virtual std::string RefBookID() = 0;
    virtual void SetRefBookID(const std::string& aValue) = 0;
    virtual std::string RefBookKeyField() = 0;
    virtual void SetRefBookKeyField(const std::string& aValue) = 0;
    // Field names joined by ",".
    virtual std::string RefBookDisplayFields() = 0;
    virtual void SetRefBookDisplayFields(const std::string& aValue) = 0;
    virtual int Index() = 0;
    virtual void SetIndex(int aValue) = 0;
};

class IZemisSemFieldInfos : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemFieldInfo> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemFieldInfo> Add(const std::string& aFieldName, const std::string& aCaption,
                                         const std::string& aRefBookId, const std::string& aRefBookKeyField,
                                         const std::string& aRefBookDisplayFields) = 0;
    virtual ZPtr<IZemisSemFieldInfo> FindByFieldName(const std::string& aFieldName) = 0;
    virtual void Delete(int anIndex) = 0;
};

// Field data types of physical tables.
enum TZemisFieldType { zftUnknown = 0, zftBoolean = 5, zftString = 10, zftInteger = 22, zftFloat = 30, zftDate = 40 };
// Field flags: 1 required. Index flags: 1 primary, 2 unique.

class IZemisSemDbField : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual int DataType() = 0;
    virtual void SetDataType(int aValue) = 0;
    virtual int DataSize() = 0;
    virtual void SetDataSize(int aValue) = 0;
    virtual int Flags() = 0;
    virtual void SetFlags(int aValue) = 0;
    virtual int Precision() = 0;
    virtual void SetPrecision(int aValue) = 0;
    virtual int Index() = 0;
    virtual void SetIndex(int aValue) = 0;
};

class IZemisSemDbFields : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemDbField> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemDbField> Find(const std::string& aName) = 0;
    virtual ZPtr<IZemisSemDbField> Add(const std::string& aName, int aDataType, int aDataSize, int aFlags,
                                       int aPrecision) = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisSemDbIndex : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual std::string Fields() = 0; // joined by ","
    virtual int Flags() = 0;
};

class IZemisSemDbIndexes : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemDbIndex> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemDbIndex> Add(const std::string& aName, const std::string& aFields, int aFlags) = 0;
    virtual void Delete(int anIndex) = 0;
};

// A physical table of the database. Structure changes apply on Update.
class IZemisSemDbTable : public virtual IZemisUnknown {
public:
    virtual std::string TableName() = 0;
    virtual void SetTableName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisSemDbFields> Fields() = 0;
    virtual ZPtr<IZemisSemDbIndexes> Indexes() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
    virtual int64_t RecordCount() = 0;
    // Parameterised data statements: names are checked to be identifiers, values travel only as
    // parameters ("?" placeholders in the condition and the value list).
    virtual void DeleteData(const std::string& aCondition, const std::vector<TZemisVariant>& aParams) = 0;
    virtual void InsertData(const std::string& aFields, const std::string& aValues,
                            const std::vector<TZemisVariant>& aParams) = 0;
};

class IZemisSemDbTables : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemDbTable> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemDbTable> Find(const std::string& aTableName) = 0;
    // A name not used by any physical table: the given one, or it followed by a number.
    virtual std::string MakeUniqueTableName(const std::string& aName) = 0;
};

class IZemisSemTable : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual int LinkType() = 0; // 0 one-to-one
    virtual void SetLinkType(int aValue) = 0;
    virtual std::string SemDbTableName() = 0;
    virtual void SetSemDbTableName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisSemFieldInfos> FieldInfos() = 0;
    // The physical table named by SemDbTableName (a new, unsaved one when it does not exist yet).
    virtual ZPtr<IZemisSemDbTable> SemDbTable() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisSemTables : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisSemTable> Item(int anIndex) = 0;
    virtual ZPtr<IZemisSemTable> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisRefBook : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual std::string SemDbTableName() = 0;
    virtual void SetSemDbTableName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisSemDbTable> SemDbTable() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisRefBooks : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisRefBook> Item(int anIndex) = 0;
    virtual ZPtr<IZemisRefBook> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisLayer;

class IZemisStyle : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisLayer> Layer() = 0;
    virtual int MinPoints() = 0;
    virtual void SetMinPoints(int aValue) = 0;
    virtual int MaxPoints() = 0; // 0 = no limit
    virtual void SetMaxPoints(int aValue) = 0;
    virtual int CreationStart() = 0; // 0 point, 1 line
    virtual void SetCreationStart(int aValue) = 0;
    virtual int CreationClosing() = 0; // 0 none, 1 line
    virtual void SetCreationClosing(int aValue) = 0;
    virtual ZPtr<IZemisPainters> Painters() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisStyles : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisStyle> Item(int anIndex) = 0;
    virtual ZPtr<IZemisStyle> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisMap;

class IZemisLayer : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisMap> Map() = 0;
    virtual ZPtr<IZemisStyles> Styles() = 0;
    virtual ZPtr<IZemisSemTables> SemTables() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisLayers : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisLayer> Item(int anIndex) = 0;
    virtual ZPtr<IZemisLayer> Add() = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisArea;

class IZemisMap : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisArea> Area() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisVectorMap : public virtual IZemisMap {
public:
    virtual ZPtr<IZemisLayers> Layers() = 0;
};

class IZemisMaps : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisMap> Item(int anIndex) = 0;
    virtual ZPtr<IZemisVectorMap> AddVectorMap() = 0;
    virtual void Delete(int anIndex) = 0;
};

class IZemisArea : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisMaps> Maps() = 0;
    virtual void Update() = 0;
};

class IZemisAreas : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisArea> Item(int anIndex) = 0;
};

// The maps shown by a project, by map id.
class IZemisProjectContents : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual std::string Item(int anIndex) = 0;
    virtual bool Contains(const std::string& aMapId) = 0;
    virtual void Add(const std::string& aMapId) = 0;
    virtual void Remove(const std::string& aMapId) = 0;
};

class IZemisProject : public virtual IZemisUnknown {
public:
    virtual std::string ID() = 0;
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
    virtual ZPtr<IZemisArea> Area() = 0;
    virtual ZPtr<IZemisProjectContents> Contents() = 0;
    virtual void Update() = 0;
    virtual void DropChanges() = 0;
};

class IZemisProjects : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual ZPtr<IZemisProject> Item(int anIndex) = 0;
};

class IZemisAccessControl : public virtual IZemisUnknown {
public:
    // Right 2: database administration.
    virtual bool HasRights(int aRights) = 0;
};

class IZemisDb : public virtual IZemisUnknown {
public:
    virtual ZPtr<IZemisMapObjects> MapObjects() = 0;
    virtual std::string GlobalIDToLocalID(const std::string& aSpace, int64_t aNumber) = 0;
    virtual void LocalIDToGlobalID(const std::string& aLocalId, std::string& aSpace, int64_t& aNumber) = 0;
    virtual ZPtr<IZemisAccessControl> AC() = 0;
    // Forgets cached map objects (pending changes are kept).
    virtual void DropCache() = 0;

    virtual ZPtr<IZemisAreas> Areas() = 0;
    virtual ZPtr<IZemisProjects> Projects() = 0;
    virtual ZPtr<IZemisRefBooks> RefBooks() = 0;
    virtual ZPtr<IZemisSemDbTables> SemDbTables() = 0;

    virtual bool AreaExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisArea> AreaFromID(const std::string& anId) = 0;
    virtual bool MapExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisMap> MapFromID(const std::string& anId) = 0;
    virtual bool LayerExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisLayer> LayerFromID(const std::string& anId) = 0;
    virtual bool StyleExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisStyle> StyleFromID(const std::string& anId) = 0;
    virtual bool SemTableExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisSemTable> SemTableFromID(const std::string& anId) = 0;
    virtual bool RefBookExists(const std::string& anId) = 0;
    virtual ZPtr<IZemisRefBook> RefBookFromID(const std::string& anId) = 0;
};

// ---- Views, drawing callbacks ----

// A view context card handed to style-view modifiers (IZemisApplication.CreateObject(1, ...)).
class IZeContextCard : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
};

// A shape about to be drawn.
class IZemisShapeView : public virtual IZemisUnknown {
public:
    virtual std::string ObjectID() = 0;
    virtual std::string StyleID() = 0;
    virtual int ShapeIndex() = 0;
    // The painters that will be used for this shape; a modifier may change them.
    virtual ZPtr<IZemisPainters> Painters() = 0;
    virtual ZPtr<IZemisSemData> SemData() = 0;
};

// Implemented by add-ons: called for every drawn shape of a style it is registered on.
class IZemisStyleViewModifier : public virtual IZemisUnknown {
public:
    virtual void Modify(const ZPtr<IZeContextCard>& aViewContext, const ZPtr<IZemisShapeView>& aShape) = 0;
};

class IZemisMapView : public virtual IZemisUnknown {
public:
    virtual std::string MapID() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
};

class IZemisLayerView : public virtual IZemisUnknown {
public:
    virtual std::string LayerID() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
};

class IZemisStyleView : public virtual IZemisUnknown {
public:
    virtual std::string StyleID() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
    // Order 1 is the default place among the style's modifiers.
    virtual void RegisterModifier(const ZPtr<IZeContextCard>& aContext, const std::string& aSchema, int anOrder,
                                  const ZPtr<IZemisStyleViewModifier>& aModifier) = 0;
    virtual void UnregisterModifier(const ZPtr<IZemisStyleViewModifier>& aModifier) = 0;
    virtual int ModifierCount() = 0;
    virtual ZPtr<IZemisStyleViewModifier> Modifier(int anIndex) = 0;
};

class IZemisProjectView : public virtual IZemisUnknown {
public:
    virtual ZPtr<IZemisProject> Project() = 0;
    // nullptr when the project does not show the map / layer / style.
    virtual ZPtr<IZemisMapView> FindMapView(const std::string& aMapId) = 0;
    virtual ZPtr<IZemisLayerView> FindLayerView(const std::string& aLayerId) = 0;
    virtual ZPtr<IZemisStyleView> FindStyleView(const std::string& aStyleId) = 0;
};

// ---- User profile, selection, windows ----

// Scopes: 0 global, 1 user, 2 project, 3 user and project.
class IZemisUserProfile : public virtual IZemisUnknown {
public:
    virtual std::string Get(int aScope, const std::string& anObjectId, const std::string& aKey,
                            const std::string& aDefault) = 0;
    virtual void Put(int aScope, const std::string& anObjectId, const std::string& aKey,
                     const std::string& aValue) = 0;
    virtual bool Exists(int aScope, const std::string& anObjectId, const std::string& aKey) = 0;
    virtual void Delete(int aScope, const std::string& anObjectId, const std::string& aKey) = 0;
};

class IZemisSelection : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual std::string IDs(int anIndex) = 0;
    // A shape index of -1 selects all the object's shapes.
    virtual void Select(const std::string& anId, int aShapeIndex) = 0;
    virtual void SelectAlone(const std::string& anId, int aShapeIndex) = 0;
    virtual void DeselectAll() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

class IZemisMapNavigator : public virtual IZemisUnknown {
public:
    // Modes: 0 no scaling, 1 scale if needed, 2 always scale.
    virtual void FitWorldBounds(double anX1, double anY1, double anX2, double anY2, int aMode) = 0;
    // The world rectangle currently shown.
    virtual void GetWorldBounds(double& anX1, double& anY1, double& anX2, double& anY2) = 0;
};

class IZemisMapWindow : public virtual IZemisUnknown {
public:
    virtual void Invalidate() = 0;
    // Flags 1: one shape only.
    virtual void StartObjectCreation(const std::string& aStyleId, int aFlags) = 0;
    virtual ZPtr<IZemisMapNavigator> Navigator() = 0;
};

class IZemisTaskPanel : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual std::string Caption() = 0;
    virtual intptr_t WindowHandle() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
};

class IZemisMainWindow : public virtual IZemisUnknown {
public:
    virtual intptr_t Handle() = 0;
    virtual ZPtr<IZemisMapWindow> MapWindow() = 0;
    virtual ZPtr<IZemisTaskPanel> CreateTaskPanel(const std::string& aName, const std::string& aCaption) = 0;
};

// Object classes of IZemisApplication::CreateObject.
enum TZemisObjectClass { zocContextCard = 1, zocPainters = 4 };

class IZemisApplication : public virtual IZemisUnknown {
public:
    virtual ZPtr<IZemisDb> ActiveDb() = 0;
    // nullptr when no project is open.
    virtual ZPtr<IZemisProjectView> ActiveProjectView() = 0;
    virtual ZPtr<IZemisMainWindow> MainWindow() = 0;
    virtual ZPtr<IZemisSelection> Selection() = 0;
    virtual ZPtr<IZemisUserProfile> UserProfile() = 0;
    // The host program's folder, with a trailing path separator.
    virtual std::string ExePath() = 0;
    virtual ZPtr<IZemisUnknown> CreateObject(int anObjectClass, const TZemisVariant& aParam) = 0;
    // Windows: "MapObjectWindow" (params: object id), "ExplorerWindow" (params: object id).
    virtual void OpenWindow(const std::string& aName, const TZemisVariant& aParams) = 0;
};

// ---- inline helpers ----

inline std::string TZemisVariant::AsString() const
{
    switch (Kind()) {
    case vkNull:
        return {};
    case vkInteger:
        return std::to_string(Integer());
    case vkFloat: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", Float());
        std::string s = buf;
        for (auto& c : s)
            if (c == ',') c = '.';
        return s;
    }
    case vkString:
        return String();
    case vkBoolean:
        return Boolean() ? "True" : "False";
    case vkDate: {
        // Civil date from days since 1899-12-30 (day 25569 is 1970-01-01).
        double v = Date().Value;
        int64_t days = int64_t(std::floor(v));
        double frac = v - double(days);
        int64_t secs = int64_t(std::llround(frac * 86400.0));
        if (secs >= 86400) { days += 1; secs -= 86400; }
        TCivilDate c = DaysToCivilDate(days);
        char buf[40];
        if (secs == 0)
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", c.Day, c.Month, int(c.Year));
        else
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", c.Day, c.Month, int(c.Year),
                          int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
        return buf;
    }
    }
    return {};
}

} // namespace Plankat
