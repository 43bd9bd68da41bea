/*
 * Keeps painter lists as plain data structs, converts them to a versioned binary form and to
 * base64 text, and exposes them to the host through IZemis interface wrappers that read and write
 * that data in place. Sub-object wrappers hold aliasing shared_ptrs into their owner, so a pen
 * wrapper keeps its whole painter or figure alive. Wrappers are created lazily and cached. Clone
 * and AddFrom make independent copies by writing and rereading the binary form. Double setters
 * reject non-finite values, and the reader rejects them in stored data too, so stored doubles are
 * always finite.
 */
#include "zemis/db/Painters.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace Zemis {

using namespace Plankat;

namespace {

// Sizes are in millimetres of paper (pictures: metres). A view scale of 0 draws them at that size on
// the screen; v > 0 draws them as they would be on a map at the scale 1 : (1 / v).
struct TPenData {
    // Defaults used for new painters and figures, and for the fields a painter's type does not
    // store.
    double Width = 0.1;
    uint32_t Color = 0;
    int32_t Style = 0;
    double ViewScale = 0;
};

struct TBrushData {
    uint32_t Color = 0xFFFFFF;
    int32_t Style = 0;
};

struct TFontData {
    std::string Name = "Arial";
    double Size = 10;
    uint32_t Color = 0;
    double ViewScale = 0;
};

struct TFigureData {
    int32_t Kind = 0;
    std::string Name;
    bool Visible = true;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    TPenData Pen;
    TBrushData Brush;
    std::string Image;
    bool Stretch = false, Proportional = false, Center = false, Transparent = false;
};

struct TPictureData {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    std::vector<std::shared_ptr<TFigureData>> Figures;
};

struct TPainterData {
    int32_t Type = 0;
    std::string Comment;
    TPenData Pen;
    TBrushData Brush;
    TFontData Font;
    int32_t PaintMethod = 0;
    double PictureZoomScale = 0;
    TPictureData Picture;
};

using TPainterList = std::vector<std::shared_ptr<TPainterData>>;

// The binary form starts with these four bytes, then a 16-bit version, then the painter count.
const char cMagic[4] = {'Z', 'P', 'N', 'T'};
const uint16_t cVersion = 1;

bool IsImage(const std::string& b)
{
    // Compares the leading bytes with the signatures of the formats named in the error messages.
    // Nothing is decoded.
    auto starts = [&](const char* m, size_t n) { return b.size() >= n && std::memcmp(b.data(), m, n) == 0; };
    return starts("\x89PNG\r\n\x1a\n", 8) || starts("\xFF\xD8\xFF", 3) || starts("GIF87a", 6) || starts("GIF89a", 6) ||
           starts("BM", 2);
}

void CheckKind(int aKind)
{
    // Valid kinds are the contiguous range from fkRectangle to fkPicture, the same test
    // ReadPainter applies.
    if (aKind < fkRectangle || aKind > fkPicture) throw EZemisHostError("Неизвестный вид фигуры: " + std::to_string(aKind));
}

// ---- binary form ----

class TWriter {
public:
    // Native byte order, copied through a buffer. TReader::Get reads values back the same way.
    template <class T> void Put(T v)
    {
        char buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        FBytes.append(buf, sizeof(T));
    }
    void Str(const std::string& s)
    {
        Put<uint32_t>(uint32_t(s.size()));
        FBytes += s;
    }
    // The field order must match TReader::Pen: width, colour, style, view scale.
    void Pen(const TPenData& p) { Put(p.Width), Put(p.Color), Put(p.Style), Put(p.ViewScale); }
    void Brush(const TBrushData& b) { Put(b.Color), Put(b.Style); }
    void Raw(const char* aData, size_t aSize) { FBytes.append(aData, aSize); }
    const std::string& Bytes() const { return FBytes; }

private:
    std::string FBytes;
};

class TReader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit TReader(const std::string& s) : FBytes(s) {}
    template <class T> T Get()
    {
        if (FPos + sizeof(T) > FBytes.size()) Bad();
        T v;
        std::memcpy(&v, FBytes.data() + FPos, sizeof(T));
        FPos += sizeof(T);
        return v;
    }
    double Num()
    {
        double v = Get<double>();
        if (!std::isfinite(v)) Bad();
        return v;
    }
    bool Bool()
    {
        uint8_t v = Get<uint8_t>();
        if (v > 1) Bad();
        return v;
    }
    std::string Str()
    {
        uint32_t n = Get<uint32_t>();
        // n is compared with the bytes left rather than adding it to FPos, so a huge length cannot
        // overflow the sum.
        if (n > FBytes.size() - FPos) Bad();
        std::string r = FBytes.substr(FPos, n);
        FPos += n;
        return r;
    }
    uint32_t Count(size_t aMinItemSize)
    {
        uint32_t n = Get<uint32_t>();
        // A count is accepted only if that many items of at least aMinItemSize bytes could still
        // fit, so damaged counts fail before any loop allocates.
        if (size_t(n) * aMinItemSize > FBytes.size() - FPos) Bad();
        return n;
    }
    // Braced initialisers are evaluated left to right, so the fields are read in the order
    // TWriter::Pen wrote them.
    TPenData Pen() { return {Num(), Get<uint32_t>(), Get<int32_t>(), Num()}; }
    TBrushData Brush() { return {Get<uint32_t>(), Get<int32_t>()}; }
    bool AtEnd() const { return FPos == FBytes.size(); }
    [[noreturn]] static void Bad() { throw EZemisHostError("Данные не являются набором методов отображения"); }

private:
    const std::string& FBytes;
    size_t FPos = 0;
};

// After the type and comment, only the fields of the painter's own type are written. The other
// fields come back as defaults after a round trip.
void WritePainter(TWriter& w, const TPainterData& p)
{
    w.Put<int32_t>(p.Type);
    w.Str(p.Comment);
    switch (p.Type) {
    case ptStandard: w.Pen(p.Pen), w.Brush(p.Brush); break;
    case ptText: w.Str(p.Font.Name), w.Put(p.Font.Size), w.Put(p.Font.Color), w.Put(p.Font.ViewScale); break;
    case ptSymbol: {
        w.Put(p.PaintMethod), w.Put(p.PictureZoomScale);
        auto& pic = p.Picture;
        w.Put(pic.X1), w.Put(pic.Y1), w.Put(pic.X2), w.Put(pic.Y2);
        w.Put<uint32_t>(uint32_t(pic.Figures.size()));
        for (auto& f : pic.Figures) {
            w.Put(f->Kind), w.Str(f->Name), w.Put<uint8_t>(f->Visible);
            w.Put(f->Left), w.Put(f->Top), w.Put(f->Width), w.Put(f->Height);
            w.Pen(f->Pen), w.Brush(f->Brush), w.Str(f->Image);
            // Stretch is bit 1, proportional bit 2, centre bit 4 and transparent bit 8.
            // ReadPainter rejects any value above 15.
            w.Put<uint8_t>(uint8_t(f->Stretch | f->Proportional << 1 | f->Center << 2 | f->Transparent << 3));
        }
        break;
    }
    }
}

std::shared_ptr<TPainterData> ReadPainter(TReader& r)
{
    auto p = std::make_shared<TPainterData>();
    p->Type = r.Get<int32_t>();
    p->Comment = r.Str();
    switch (p->Type) {
    case ptStandard: p->Pen = r.Pen(), p->Brush = r.Brush(); break;
    case ptText: p->Font.Name = r.Str(), p->Font.Size = r.Num(), p->Font.Color = r.Get<uint32_t>(), p->Font.ViewScale = r.Num(); break;
    case ptSymbol: {
        p->PaintMethod = r.Get<int32_t>(), p->PictureZoomScale = r.Num();
        auto& pic = p->Picture;
        pic.X1 = r.Num(), pic.Y1 = r.Num(), pic.X2 = r.Num(), pic.Y2 = r.Num();
        // 60 is a lower bound on the bytes one figure takes, used by Count to reject counts the
        // remaining data cannot hold.
        uint32_t n = r.Count(60);
        for (uint32_t i = 0; i < n; ++i) {
            auto f = std::make_shared<TFigureData>();
            f->Kind = r.Get<int32_t>();
            if (f->Kind < fkRectangle || f->Kind > fkPicture) TReader::Bad();
            f->Name = r.Str(), f->Visible = r.Bool();
            f->Left = r.Num(), f->Top = r.Num(), f->Width = r.Num(), f->Height = r.Num();
            f->Pen = r.Pen(), f->Brush = r.Brush(), f->Image = r.Str();
            uint8_t flags = r.Get<uint8_t>();
            if (flags > 15) TReader::Bad();
            f->Stretch = flags & 1, f->Proportional = flags & 2, f->Center = flags & 4, f->Transparent = flags & 8;
            pic.Figures.push_back(f);
        }
        break;
    }
    // Unknown painter types make the whole list unreadable.
    default: TReader::Bad();
    }
    return p;
}

std::string ListToBytes(const TPainterList& aList)
{
    TWriter w;
    w.Raw(cMagic, 4);
    w.Put(cVersion);
    w.Put<uint32_t>(uint32_t(aList.size()));
    for (auto& p : aList) WritePainter(w, *p);
    return w.Bytes();
}

TPainterList ListFromBytes(const std::string& aBytes)
{
    // The magic and the version must be present before anything is read.
    if (aBytes.size() < 6 || std::memcmp(aBytes.data(), cMagic, 4) != 0) TReader::Bad();
    TReader r(aBytes);
    r.Get<uint32_t>();
    if (r.Get<uint16_t>() != cVersion) TReader::Bad();
    // Each painter takes at least its 4-byte type and its 4-byte comment length.
    uint32_t n = r.Count(8);
    TPainterList list;
    for (uint32_t i = 0; i < n; ++i) list.push_back(ReadPainter(r));
    // Trailing bytes after the last painter mean the data is damaged.
    if (!r.AtEnd()) TReader::Bad();
    return list;
}

// ---- interface objects ----

template <class T> std::shared_ptr<T> Part(const std::shared_ptr<void>& anOwner, T* aPart) { return std::shared_ptr<T>(anOwner, aPart); }

// Wrappers are plain views of their data: each is made once and handed out again, so that walking
// painters while drawing allocates nothing.
template <class TItf, class TMake> ZPtr<TItf> Once(ZPtr<TItf>& aSlot, TMake aMake)
{
    // The wrapper is made on first request and the same object is returned after that.
    if (!aSlot) aSlot = aMake();
    return aSlot;
}

// The wrappers of a list's items by position; a wrapper is made again when another item has come to
// its place (the old wrapper holds its item, so no other item can have the same address).
template <class TData, class TItf> class TItemWrappers {
public:
    template <class TMake> ZPtr<TItf> Get(const std::vector<std::shared_ptr<TData>>& aList, size_t i, TMake aMake)
    {
        // Resizing keeps the wrappers at positions that still exist and drops those past a
        // shortened list. New slots start with a null data pointer, so they always get a wrapper
        // made.
        FItems.resize(aList.size());
        auto& [data, wrapper] = FItems[i];
        // A slot is reused only while the same item sits at that position. For example, after
        // Delete(0), Item(0) sees the former second item and makes a fresh wrapper.
        if (data != aList[i].get()) {
            wrapper = aMake(aList[i]);
            data = aList[i].get();
        }
        return wrapper;
    }

private:
    std::vector<std::pair<const TData*, ZPtr<TItf>>> FItems;
};

class TPenImpl : public IZemisPen {
public:
    explicit TPenImpl(std::shared_ptr<TPenData> p) : FPen(std::move(p)) {}
    double Width() override { return FPen->Width; }
    void SetWidth(double v) override { FPen->Width = Finite(v); }
    uint32_t Color() override { return FPen->Color; }
    void SetColor(uint32_t v) override { FPen->Color = v; }
    int Style() override { return FPen->Style; }
    void SetStyle(int v) override { FPen->Style = v; }
    double ViewScale() override { return FPen->ViewScale; }
    void SetViewScale(double v) override { FPen->ViewScale = Finite(v); }
    // Shared by every double setter in this file, so no non-finite value gets into the data.
    static double Finite(double v)
    {
        if (!std::isfinite(v)) throw EZemisHostError("Значение не является конечным числом");
        return v;
    }

private:
    std::shared_ptr<TPenData> FPen;
};

class TBrushImpl : public IZemisBrush {
public:
    explicit TBrushImpl(std::shared_ptr<TBrushData> b) : FBrush(std::move(b)) {}
    uint32_t Color() override { return FBrush->Color; }
    void SetColor(uint32_t v) override { FBrush->Color = v; }
    int Style() override { return FBrush->Style; }
    void SetStyle(int v) override { FBrush->Style = v; }

private:
    std::shared_ptr<TBrushData> FBrush;
};

class TFontImpl : public IZemisFont {
public:
    explicit TFontImpl(std::shared_ptr<TFontData> f) : FFont(std::move(f)) {}
    std::string Name() override { return FFont->Name; }
    void SetName(const std::string& v) override { FFont->Name = v; }
    double Size() override { return FFont->Size; }
    void SetSize(double v) override { FFont->Size = TPenImpl::Finite(v); }
    uint32_t Color() override { return FFont->Color; }
    void SetColor(uint32_t v) override { FFont->Color = v; }
    double ViewScale() override { return FFont->ViewScale; }
    void SetViewScale(double v) override { FFont->ViewScale = TPenImpl::Finite(v); }

private:
    std::shared_ptr<TFontData> FFont;
};

template <class TItf> class TFigureBase : public TItf {
public:
    explicit TFigureBase(std::shared_ptr<TFigureData> f) : FFigure(std::move(f)) {}
    int Kind() override { return FFigure->Kind; }
    std::string Name() override { return FFigure->Name; }
    void SetName(const std::string& v) override { FFigure->Name = v; }
    bool Visible() override { return FFigure->Visible; }
    void SetVisible(bool v) override { FFigure->Visible = v; }
    double Left() override { return FFigure->Left; }
    void SetLeft(double v) override { FFigure->Left = TPenImpl::Finite(v); }
    double Top() override { return FFigure->Top; }
    void SetTop(double v) override { FFigure->Top = TPenImpl::Finite(v); }
    double Width() override { return FFigure->Width; }
    void SetWidth(double v) override { FFigure->Width = TPenImpl::Finite(v); }
    double Height() override { return FFigure->Height; }
    void SetHeight(double v) override { FFigure->Height = TPenImpl::Finite(v); }
    // The aliasing pointer keeps the figure alive for as long as the pen wrapper exists.
    ZPtr<IZemisPen> Pen() override { return Once(FPen, [&] { return std::make_shared<TPenImpl>(Part(FFigure, &FFigure->Pen)); }); }
    ZPtr<IZemisBrush> Brush() override
    {
        return Once(FBrush, [&] { return std::make_shared<TBrushImpl>(Part(FFigure, &FFigure->Brush)); });
    }

protected:
    std::shared_ptr<TFigureData> FFigure;
    ZPtr<IZemisPen> FPen;
    ZPtr<IZemisBrush> FBrush;
};

class TFigureImpl : public TFigureBase<IZemisPictureFigure> {
public:
    using TFigureBase::TFigureBase;
};

class TImageFigureImpl : public TFigureBase<IZemisImageFigure> {
public:
    using TFigureBase::TFigureBase;
    void LoadFromFile(const std::string& aFileName) override
    {
        // The file is read whole and checked before the current image is replaced, so a failed
        // load leaves the old image in place.
        std::ifstream in(aFileName, std::ios::binary);
        if (!in) throw EZemisHostError("Не удалось открыть файл изображения \"" + aFileName + "\"");
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string bytes = ss.str();
        if (!IsImage(bytes)) throw EZemisHostError("Файл \"" + aFileName + "\" не является изображением (PNG, JPEG, GIF, BMP)");
        FFigure->Image = std::move(bytes);
    }
    std::string ImageData() override { return FFigure->Image; }
    void SetImageData(const std::string& b) override
    {
        // An empty string is accepted and clears the image.
        if (!b.empty() && !IsImage(b)) throw EZemisHostError("Данные не являются изображением (PNG, JPEG, GIF, BMP)");
        FFigure->Image = b;
    }
    bool Stretch() override { return FFigure->Stretch; }
    void SetStretch(bool v) override { FFigure->Stretch = v; }
    bool Proportional() override { return FFigure->Proportional; }
    void SetProportional(bool v) override { FFigure->Proportional = v; }
    bool Center() override { return FFigure->Center; }
    void SetCenter(bool v) override { FFigure->Center = v; }
    bool Transparent() override { return FFigure->Transparent; }
    void SetTransparent(bool v) override { FFigure->Transparent = v; }
};

ZPtr<IZemisPictureFigure> MakeFigure(std::shared_ptr<TFigureData> f)
{
    // Picture figures get the image interface; every other kind gets the common figure interface.
    if (f->Kind == fkPicture) return std::make_shared<TImageFigureImpl>(std::move(f));
    return std::make_shared<TFigureImpl>(std::move(f));
}

class TFiguresImpl : public IZemisPictureFigures {
public:
    // FOwner keeps the picture alive, which keeps the raw FFigures pointer valid.
    TFiguresImpl(std::shared_ptr<void> anOwner, std::vector<std::shared_ptr<TFigureData>>* aList)
        : FOwner(std::move(anOwner)), FFigures(aList)
    {
    }
    int Count() override { return int(FFigures->size()); }
    ZPtr<IZemisPictureFigure> Item(int i) override { return FItems.Get(*FFigures, Check(i), MakeFigure); }
    ZPtr<IZemisPictureFigure> Add(int aKind) override
    {
        CheckKind(aKind);
        auto f = std::make_shared<TFigureData>();
        f->Kind = aKind;
        FFigures->push_back(f);
        // The wrapper returned here is not put into FItems, so a later Item call for this position
        // makes another wrapper over the same data.
        return MakeFigure(f);
    }
    // Later items shift down, and their cached wrappers are replaced on the next Item call because
    // the pointer check fails.
    void Delete(int i) override { FFigures->erase(FFigures->begin() + ptrdiff_t(Check(i))); }
    void Clear() override { FFigures->clear(); }

private:
    size_t Check(int i)
    {
        if (i < 0 || size_t(i) >= FFigures->size()) throw EZemisHostError("Фигура: индекс " + std::to_string(i) + " вне диапазона");
        return size_t(i);
    }
    std::shared_ptr<void> FOwner;
    std::vector<std::shared_ptr<TFigureData>>* FFigures;
    TItemWrappers<TFigureData, IZemisPictureFigure> FItems;
};

class TPictureImpl : public IZemisPicture {
public:
    explicit TPictureImpl(std::shared_ptr<TPictureData> p) : FPicture(std::move(p)) {}
    double X1() override { return FPicture->X1; }
    void SetX1(double v) override { FPicture->X1 = TPenImpl::Finite(v); }
    double Y1() override { return FPicture->Y1; }
    void SetY1(double v) override { FPicture->Y1 = TPenImpl::Finite(v); }
    double X2() override { return FPicture->X2; }
    void SetX2(double v) override { FPicture->X2 = TPenImpl::Finite(v); }
    double Y2() override { return FPicture->Y2; }
    void SetY2(double v) override { FPicture->Y2 = TPenImpl::Finite(v); }
    ZPtr<IZemisPictureFigures> Figures() override
    {
        // The picture's shared_ptr becomes the collection's owner, which keeps the figure vector
        // alive.
        return Once(FFigures, [&] { return std::make_shared<TFiguresImpl>(FPicture, &FPicture->Figures); });
    }

private:
    std::shared_ptr<TPictureData> FPicture;
    ZPtr<IZemisPictureFigures> FFigures;
};

template <class TItf> class TPainterBase : public TItf {
public:
    explicit TPainterBase(std::shared_ptr<TPainterData> p) : FPainter(std::move(p)) {}
    int PainterType() override { return FPainter->Type; }
    std::string Comment() override { return FPainter->Comment; }
    void SetComment(const std::string& v) override { FPainter->Comment = v; }
    std::shared_ptr<TPainterData> Data() const { return FPainter; }

protected:
    std::shared_ptr<TPainterData> FPainter;
};

class TStandardPainterImpl : public TPainterBase<IZemisStandardPainter> {
public:
    using TPainterBase::TPainterBase;
    ZPtr<IZemisPen> Pen() override { return Once(FPen, [&] { return std::make_shared<TPenImpl>(Part(FPainter, &FPainter->Pen)); }); }
    ZPtr<IZemisBrush> Brush() override
    {
        return Once(FBrush, [&] { return std::make_shared<TBrushImpl>(Part(FPainter, &FPainter->Brush)); });
    }

private:
    ZPtr<IZemisPen> FPen;
    ZPtr<IZemisBrush> FBrush;
};

class TTextPainterImpl : public TPainterBase<IZemisTextPainter> {
public:
    using TPainterBase::TPainterBase;
    ZPtr<IZemisFont> Font() override { return Once(FFont, [&] { return std::make_shared<TFontImpl>(Part(FPainter, &FPainter->Font)); }); }

private:
    ZPtr<IZemisFont> FFont;
};

class TSymbolPainterImpl : public TPainterBase<IZemisSymbolPainter> {
public:
    using TPainterBase::TPainterBase;
    int PaintMethod() override { return FPainter->PaintMethod; }
    void SetPaintMethod(int v) override { FPainter->PaintMethod = v; }
    double PictureZoomScale() override { return FPainter->PictureZoomScale; }
    void SetPictureZoomScale(double v) override { FPainter->PictureZoomScale = TPenImpl::Finite(v); }
    ZPtr<IZemisPicture> Picture() override
    {
        return Once(FPicture, [&] { return std::make_shared<TPictureImpl>(Part(FPainter, &FPainter->Picture)); });
    }

private:
    ZPtr<IZemisPicture> FPicture;
};

ZPtr<IZemisPainter> MakePainter(std::shared_ptr<TPainterData> p)
{
    switch (p->Type) {
    case ptText: return std::make_shared<TTextPainterImpl>(std::move(p));
    case ptSymbol: return std::make_shared<TSymbolPainterImpl>(std::move(p));
    // Any type other than text or symbol gets the standard wrapper.
    default: return std::make_shared<TStandardPainterImpl>(std::move(p));
    }
}

class TPaintersImpl : public IZemisPainters {
public:
    explicit TPaintersImpl(TPainterList aList = {}) : FList(std::move(aList)) {}
    const TPainterList& List() const { return FList; }
    int Count() override { return int(FList.size()); }
    ZPtr<IZemisPainter> Item(int i) override { return FItems.Get(FList, Check(i), MakePainter); }
    ZPtr<IZemisPainter> Add(int aType) override
    {
        // Types must lie in the range ptStandard to ptSymbol, which is the set ReadPainter
        // accepts.
        if (aType < ptStandard || aType > ptSymbol) throw EZemisHostError("Неизвестный тип метода отображения: " + std::to_string(aType));
        auto p = std::make_shared<TPainterData>();
        p->Type = aType;
        FList.push_back(p);
        return MakePainter(p);
    }
    void Delete(int i) override { FList.erase(FList.begin() + ptrdiff_t(Check(i))); }
    void Clear() override { FList.clear(); }
    void AddFrom(const ZPtr<IZemisPainters>& aPainters) override
    {
        if (!aPainters) return;
        // The copy is finished before the insert, so this also works when aPainters is this
        // collection. Collections of another implementation are accepted through PaintersToBytes.
        auto copy = ListFromBytes(PaintersToBytes(aPainters));
        FList.insert(FList.end(), copy.begin(), copy.end());
    }
    ZPtr<IZemisPainters> Clone() override
    {
        // The round trip through bytes gives a copy that shares no data with this list.
        return std::make_shared<TPaintersImpl>(ListFromBytes(ListToBytes(FList)));
    }
    std::string ToString(int aFormat) override
    {
        CheckFormat(aFormat);
        // Only the binary format exists; its bytes are carried as base64 text.
        return Base64Encode(ListToBytes(FList));
    }
    bool TryParseFromString(const std::string& aText, int aFormat) override
    {
        CheckFormat(aFormat);
        std::string bytes;
        // Invalid base64 or damaged data returns false. FList is replaced only when the whole
        // parse succeeds, so a failure leaves the list unchanged.
        if (!Base64Decode(aText, bytes)) return false;
        try {
            FList = ListFromBytes(bytes);
        } catch (const EZemisHostError&) {
            return false;
        }
        return true;
    }

private:
    static void CheckFormat(int aFormat)
    {
        if (aFormat != pfBinary) throw EZemisHostError("Неизвестный формат методов отображения: " + std::to_string(aFormat));
    }
    size_t Check(int i)
    {
        if (i < 0 || size_t(i) >= FList.size()) throw EZemisHostError("Метод отображения: индекс " + std::to_string(i) + " вне диапазона");
        return size_t(i);
    }
    TPainterList FList;
    TItemWrappers<TPainterData, IZemisPainter> FItems;
};

} // namespace

// A new, empty collection.
std::shared_ptr<IZemisPainters> NewPainters() { return std::make_shared<TPaintersImpl>(); }

std::string PaintersToBytes(const std::shared_ptr<IZemisPainters>& aPainters)
{
    // The bytes of this file's own implementation are written directly from its data.
    if (auto own = std::dynamic_pointer_cast<TPaintersImpl>(aPainters)) return ListToBytes(own->List());
    // A collection of another origin is copied through its own serialisation.
    std::string bytes;
    // A collection whose text is not valid base64 gets the same error as damaged painter data.
    if (!Base64Decode(aPainters->ToString(pfBinary), bytes)) TReader::Bad();
    return bytes;
}

std::shared_ptr<IZemisPainters> PaintersFromBytes(const std::string& aBytes)
{
    return std::make_shared<TPaintersImpl>(ListFromBytes(aBytes));
}

std::string Base64Encode(const std::string& aBytes)
{
    // Base64 takes 4 characters for every 3 bytes, rounded up. The extra byte is room for the
    // terminating NUL that EVP_EncodeBlock writes. n excludes that NUL. For example, 4 bytes give
    // 8 characters.
    std::string out(4 * ((aBytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(aBytes.data()),
                            int(aBytes.size()));
    out.resize(size_t(n));
    return out;
}

bool Base64Decode(const std::string& aText, std::string& aBytes)
{
    // Only unwrapped base64 is accepted: a length that is a multiple of 4, only alphabet
    // characters, and '=' only in the last two places with nothing but '=' after the first one.
    if (aText.size() % 4 != 0) return false;
    size_t pad = 0;
    for (size_t i = 0; i < aText.size(); ++i) {
        char c = aText[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            if (i + 2 < aText.size()) return false;
            ++pad;
        } else if (!ok || pad) {
            return false;
        }
    }
    std::string out(aText.size() / 4 * 3 + 1, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(aText.data()),
                            int(aText.size()));
    // EVP_DecodeBlock counts padding positions as output bytes, so they are subtracted afterwards.
    // For example, "QQ==" decodes to 3 bytes, and removing the 2 padding bytes leaves 1.
    if (n < 0 || size_t(n) < pad) return false;
    out.resize(size_t(n) - pad);
    aBytes = std::move(out);
    return true;
}

} // namespace Zemis
