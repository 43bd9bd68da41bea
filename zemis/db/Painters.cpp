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

struct TPenData {
    double Width = 0.1;
    uint32_t Color = 0;
    int32_t Style = 0;
    double ViewScale = 1;
};

struct TBrushData {
    uint32_t Color = 0xFFFFFF;
    int32_t Style = 0;
};

struct TFontData {
    std::string Name = "Arial";
    double Size = 10;
    uint32_t Color = 0;
    double ViewScale = 1;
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
    double PictureZoomScale = 1;
    TPictureData Picture;
};

using TPainterList = std::vector<std::shared_ptr<TPainterData>>;

const char cMagic[4] = {'Z', 'P', 'N', 'T'};
const uint16_t cVersion = 1;

bool IsImage(const std::string& b)
{
    auto starts = [&](const char* m, size_t n) { return b.size() >= n && std::memcmp(b.data(), m, n) == 0; };
    return starts("\x89PNG\r\n\x1a\n", 8) || starts("\xFF\xD8\xFF", 3) || starts("GIF87a", 6) || starts("GIF89a", 6) ||
           starts("BM", 2);
}

void CheckKind(int aKind)
{
    if (aKind < fkRectangle || aKind > fkPicture) throw EZemisHostError("Неизвестный вид фигуры: " + std::to_string(aKind));
}

// ---- binary form ----

class TWriter {
public:
    template <class T> void Put(T v)
    {
        char buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        S.append(buf, sizeof(T));
    }
    void Str(const std::string& s)
    {
        Put<uint32_t>(uint32_t(s.size()));
        S += s;
    }
    void Pen(const TPenData& p) { Put(p.Width), Put(p.Color), Put(p.Style), Put(p.ViewScale); }
    void Brush(const TBrushData& b) { Put(b.Color), Put(b.Style); }
    std::string S;
};

class TReader {
public:
    explicit TReader(const std::string& s) : S(s) {}
    template <class T> T Get()
    {
        if (P + sizeof(T) > S.size()) Bad();
        T v;
        std::memcpy(&v, S.data() + P, sizeof(T));
        P += sizeof(T);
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
        if (n > S.size() - P) Bad();
        std::string r = S.substr(P, n);
        P += n;
        return r;
    }
    uint32_t Count(size_t aMinItemSize)
    {
        uint32_t n = Get<uint32_t>();
        if (size_t(n) * aMinItemSize > S.size() - P) Bad();
        return n;
    }
    TPenData Pen() { return {Num(), Get<uint32_t>(), Get<int32_t>(), Num()}; }
    TBrushData Brush() { return {Get<uint32_t>(), Get<int32_t>()}; }
    bool AtEnd() const { return P == S.size(); }
    [[noreturn]] static void Bad() { throw EZemisHostError("Данные не являются набором методов отображения"); }

private:
    const std::string& S;
    size_t P = 0;
};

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
    default: TReader::Bad();
    }
    return p;
}

std::string ListToBytes(const TPainterList& aList)
{
    TWriter w;
    w.S.append(cMagic, 4);
    w.Put(cVersion);
    w.Put<uint32_t>(uint32_t(aList.size()));
    for (auto& p : aList) WritePainter(w, *p);
    return w.S;
}

TPainterList ListFromBytes(const std::string& aBytes)
{
    if (aBytes.size() < 6 || std::memcmp(aBytes.data(), cMagic, 4) != 0) TReader::Bad();
    TReader r(aBytes);
    r.Get<uint32_t>();
    if (r.Get<uint16_t>() != cVersion) TReader::Bad();
    uint32_t n = r.Count(8);
    TPainterList list;
    for (uint32_t i = 0; i < n; ++i) list.push_back(ReadPainter(r));
    if (!r.AtEnd()) TReader::Bad();
    return list;
}

// ---- interface objects ----

template <class T> std::shared_ptr<T> Part(const std::shared_ptr<void>& anOwner, T* aPart) { return std::shared_ptr<T>(anOwner, aPart); }

class TPenImpl : public IZemisPen {
public:
    explicit TPenImpl(std::shared_ptr<TPenData> p) : P(std::move(p)) {}
    double Width() override { return P->Width; }
    void SetWidth(double v) override { P->Width = Finite(v); }
    uint32_t Color() override { return P->Color; }
    void SetColor(uint32_t v) override { P->Color = v; }
    int Style() override { return P->Style; }
    void SetStyle(int v) override { P->Style = v; }
    double ViewScale() override { return P->ViewScale; }
    void SetViewScale(double v) override { P->ViewScale = Finite(v); }
    static double Finite(double v)
    {
        if (!std::isfinite(v)) throw EZemisHostError("Значение не является конечным числом");
        return v;
    }

private:
    std::shared_ptr<TPenData> P;
};

class TBrushImpl : public IZemisBrush {
public:
    explicit TBrushImpl(std::shared_ptr<TBrushData> b) : B(std::move(b)) {}
    uint32_t Color() override { return B->Color; }
    void SetColor(uint32_t v) override { B->Color = v; }
    int Style() override { return B->Style; }
    void SetStyle(int v) override { B->Style = v; }

private:
    std::shared_ptr<TBrushData> B;
};

class TFontImpl : public IZemisFont {
public:
    explicit TFontImpl(std::shared_ptr<TFontData> f) : F(std::move(f)) {}
    std::string Name() override { return F->Name; }
    void SetName(const std::string& v) override { F->Name = v; }
    double Size() override { return F->Size; }
    void SetSize(double v) override { F->Size = TPenImpl::Finite(v); }
    uint32_t Color() override { return F->Color; }
    void SetColor(uint32_t v) override { F->Color = v; }
    double ViewScale() override { return F->ViewScale; }
    void SetViewScale(double v) override { F->ViewScale = TPenImpl::Finite(v); }

private:
    std::shared_ptr<TFontData> F;
};

template <class TItf> class TFigureBase : public TItf {
public:
    explicit TFigureBase(std::shared_ptr<TFigureData> f) : F(std::move(f)) {}
    int Kind() override { return F->Kind; }
    std::string Name() override { return F->Name; }
    void SetName(const std::string& v) override { F->Name = v; }
    bool Visible() override { return F->Visible; }
    void SetVisible(bool v) override { F->Visible = v; }
    double Left() override { return F->Left; }
    void SetLeft(double v) override { F->Left = TPenImpl::Finite(v); }
    double Top() override { return F->Top; }
    void SetTop(double v) override { F->Top = TPenImpl::Finite(v); }
    double Width() override { return F->Width; }
    void SetWidth(double v) override { F->Width = TPenImpl::Finite(v); }
    double Height() override { return F->Height; }
    void SetHeight(double v) override { F->Height = TPenImpl::Finite(v); }
    ZPtr<IZemisPen> Pen() override { return std::make_shared<TPenImpl>(Part(F, &F->Pen)); }
    ZPtr<IZemisBrush> Brush() override { return std::make_shared<TBrushImpl>(Part(F, &F->Brush)); }

protected:
    std::shared_ptr<TFigureData> F;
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
        std::ifstream in(aFileName, std::ios::binary);
        if (!in) throw EZemisHostError("Не удалось открыть файл изображения \"" + aFileName + "\"");
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string bytes = ss.str();
        if (!IsImage(bytes)) throw EZemisHostError("Файл \"" + aFileName + "\" не является изображением (PNG, JPEG, GIF, BMP)");
        F->Image = std::move(bytes);
    }
    std::string ImageData() override { return F->Image; }
    void SetImageData(const std::string& b) override
    {
        if (!b.empty() && !IsImage(b)) throw EZemisHostError("Данные не являются изображением (PNG, JPEG, GIF, BMP)");
        F->Image = b;
    }
    bool Stretch() override { return F->Stretch; }
    void SetStretch(bool v) override { F->Stretch = v; }
    bool Proportional() override { return F->Proportional; }
    void SetProportional(bool v) override { F->Proportional = v; }
    bool Center() override { return F->Center; }
    void SetCenter(bool v) override { F->Center = v; }
    bool Transparent() override { return F->Transparent; }
    void SetTransparent(bool v) override { F->Transparent = v; }
};

ZPtr<IZemisPictureFigure> MakeFigure(std::shared_ptr<TFigureData> f)
{
    if (f->Kind == fkPicture) return std::make_shared<TImageFigureImpl>(std::move(f));
    return std::make_shared<TFigureImpl>(std::move(f));
}

class TFiguresImpl : public IZemisPictureFigures {
public:
    TFiguresImpl(std::shared_ptr<void> anOwner, std::vector<std::shared_ptr<TFigureData>>* aList) : O(std::move(anOwner)), L(aList) {}
    int Count() override { return int(L->size()); }
    ZPtr<IZemisPictureFigure> Item(int i) override { return MakeFigure((*L)[Check(i)]); }
    ZPtr<IZemisPictureFigure> Add(int aKind) override
    {
        CheckKind(aKind);
        auto f = std::make_shared<TFigureData>();
        f->Kind = aKind;
        L->push_back(f);
        return MakeFigure(f);
    }
    void Delete(int i) override { L->erase(L->begin() + ptrdiff_t(Check(i))); }
    void Clear() override { L->clear(); }

private:
    size_t Check(int i)
    {
        if (i < 0 || size_t(i) >= L->size()) throw EZemisHostError("Фигура: индекс " + std::to_string(i) + " вне диапазона");
        return size_t(i);
    }
    std::shared_ptr<void> O;
    std::vector<std::shared_ptr<TFigureData>>* L;
};

class TPictureImpl : public IZemisPicture {
public:
    explicit TPictureImpl(std::shared_ptr<TPictureData> p) : P(std::move(p)) {}
    double X1() override { return P->X1; }
    void SetX1(double v) override { P->X1 = TPenImpl::Finite(v); }
    double Y1() override { return P->Y1; }
    void SetY1(double v) override { P->Y1 = TPenImpl::Finite(v); }
    double X2() override { return P->X2; }
    void SetX2(double v) override { P->X2 = TPenImpl::Finite(v); }
    double Y2() override { return P->Y2; }
    void SetY2(double v) override { P->Y2 = TPenImpl::Finite(v); }
    ZPtr<IZemisPictureFigures> Figures() override { return std::make_shared<TFiguresImpl>(P, &P->Figures); }

private:
    std::shared_ptr<TPictureData> P;
};

template <class TItf> class TPainterBase : public TItf {
public:
    explicit TPainterBase(std::shared_ptr<TPainterData> p) : P(std::move(p)) {}
    int PainterType() override { return P->Type; }
    std::string Comment() override { return P->Comment; }
    void SetComment(const std::string& v) override { P->Comment = v; }
    std::shared_ptr<TPainterData> Data() const { return P; }

protected:
    std::shared_ptr<TPainterData> P;
};

class TStandardPainterImpl : public TPainterBase<IZemisStandardPainter> {
public:
    using TPainterBase::TPainterBase;
    ZPtr<IZemisPen> Pen() override { return std::make_shared<TPenImpl>(Part(P, &P->Pen)); }
    ZPtr<IZemisBrush> Brush() override { return std::make_shared<TBrushImpl>(Part(P, &P->Brush)); }
};

class TTextPainterImpl : public TPainterBase<IZemisTextPainter> {
public:
    using TPainterBase::TPainterBase;
    ZPtr<IZemisFont> Font() override { return std::make_shared<TFontImpl>(Part(P, &P->Font)); }
};

class TSymbolPainterImpl : public TPainterBase<IZemisSymbolPainter> {
public:
    using TPainterBase::TPainterBase;
    int PaintMethod() override { return P->PaintMethod; }
    void SetPaintMethod(int v) override { P->PaintMethod = v; }
    double PictureZoomScale() override { return P->PictureZoomScale; }
    void SetPictureZoomScale(double v) override { P->PictureZoomScale = TPenImpl::Finite(v); }
    ZPtr<IZemisPicture> Picture() override { return std::make_shared<TPictureImpl>(Part(P, &P->Picture)); }
};

ZPtr<IZemisPainter> MakePainter(std::shared_ptr<TPainterData> p)
{
    switch (p->Type) {
    case ptText: return std::make_shared<TTextPainterImpl>(std::move(p));
    case ptSymbol: return std::make_shared<TSymbolPainterImpl>(std::move(p));
    default: return std::make_shared<TStandardPainterImpl>(std::move(p));
    }
}

class TPaintersImpl : public IZemisPainters {
public:
    TPainterList L;

    int Count() override { return int(L.size()); }
    ZPtr<IZemisPainter> Item(int i) override { return MakePainter(L[Check(i)]); }
    ZPtr<IZemisPainter> Add(int aType) override
    {
        if (aType < ptStandard || aType > ptSymbol) throw EZemisHostError("Неизвестный тип метода отображения: " + std::to_string(aType));
        auto p = std::make_shared<TPainterData>();
        p->Type = aType;
        L.push_back(p);
        return MakePainter(p);
    }
    void Delete(int i) override { L.erase(L.begin() + ptrdiff_t(Check(i))); }
    void Clear() override { L.clear(); }
    void AddFrom(const ZPtr<IZemisPainters>& aPainters) override
    {
        if (!aPainters) return;
        auto copy = ListFromBytes(PaintersToBytes(aPainters));
        L.insert(L.end(), copy.begin(), copy.end());
    }
    ZPtr<IZemisPainters> Clone() override
    {
        auto r = std::make_shared<TPaintersImpl>();
        r->L = ListFromBytes(ListToBytes(L));
        return r;
    }
    std::string ToString(int aFormat) override
    {
        CheckFormat(aFormat);
        return Base64Encode(ListToBytes(L));
    }
    bool TryParseFromString(const std::string& aText, int aFormat) override
    {
        CheckFormat(aFormat);
        std::string bytes;
        if (!Base64Decode(aText, bytes)) return false;
        try {
            L = ListFromBytes(bytes);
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
        if (i < 0 || size_t(i) >= L.size()) throw EZemisHostError("Метод отображения: индекс " + std::to_string(i) + " вне диапазона");
        return size_t(i);
    }
};

} // namespace

std::shared_ptr<IZemisPainters> NewPainters() { return std::make_shared<TPaintersImpl>(); }

std::string PaintersToBytes(const std::shared_ptr<IZemisPainters>& aPainters)
{
    if (auto own = std::dynamic_pointer_cast<TPaintersImpl>(aPainters)) return ListToBytes(own->L);
    // A collection of another origin is copied through its own serialisation.
    std::string bytes;
    if (!Base64Decode(aPainters->ToString(pfBinary), bytes)) TReader::Bad();
    return bytes;
}

std::shared_ptr<IZemisPainters> PaintersFromBytes(const std::string& aBytes)
{
    auto r = std::make_shared<TPaintersImpl>();
    r->L = ListFromBytes(aBytes);
    return r;
}

std::string Base64Encode(const std::string& aBytes)
{
    std::string out(4 * ((aBytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(aBytes.data()),
                            int(aBytes.size()));
    out.resize(size_t(n));
    return out;
}

bool Base64Decode(const std::string& aText, std::string& aBytes)
{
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
    if (n < 0 || size_t(n) < pad) return false;
    out.resize(size_t(n) - pad);
    aBytes = std::move(out);
    return true;
}

} // namespace Zemis
