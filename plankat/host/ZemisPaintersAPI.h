#pragma once
// Painters: pens, brushes, fonts, symbol pictures and the painter collections of styles.
#include "plankat/host/ZemisTypes.h"

namespace Plankat {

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

} // namespace Plankat
