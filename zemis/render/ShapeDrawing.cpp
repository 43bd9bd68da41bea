/*
 * Turns a contour's parts into image-space outlines and paints them with a style's painter
 * collection. SetContour reads each part's vertices into reusable working space, and AddPart
 * converts them through the shared TViewTransform into closed paths, open polylines or single
 * points, replacing arc edges by chords. Finish then sets the fill rule and the bounds.
 * TShapePainter::Paint sends each painter, by its interface, to Standard, Text or Symbol, which
 * size pens, fonts and pictures with PaperToPixels. Symbol pictures decode embedded image bytes
 * once and cache them for the painter's lifetime.
 */
#include "zemis/render/ShapeDrawing.h"

#include <QFont>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace Zemis {

using namespace Plankat;

namespace {

// Screen fallback of 96 dots per inch: about 3.78 pixels per millimetre.
constexpr double cPixelsPerMillimetre = 96 / 25.4;
// Arcs are drawn as chords of at most this sweep.
constexpr double cArcStep = M_PI / 36;

// Maps stored pen style codes to Qt; 5 draws nothing, and any code not listed, negative ones
// included, draws solid.
Qt::PenStyle PenStyle(int aStyle)
{
    switch (aStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Maps stored brush style codes to Qt fill patterns; 1 and any code not listed give no fill.
Qt::BrushStyle BrushStyle(int aStyle)
{
    switch (aStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// A pen of a width in pixels; lines never get thinner than one pixel.
QPen MakePen(IZemisPen& aPen, double aPixels)
{
    Qt::PenStyle style = PenStyle(aPen.Style());
    if (style == Qt::NoPen) return QPen(Qt::NoPen);
    QPen pen(ZemisColor(aPen.Color()), std::max(1.0, aPixels), style);
    pen.setJoinStyle(Qt::RoundJoin);
    // Flat caps keep open lines from reaching past their end vertices; round joins smooth the
    // corners of thick lines.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QBrush MakeBrush(IZemisBrush& aBrush)
{
    Qt::BrushStyle style = BrushStyle(aBrush.Style());
    if (style == Qt::NoBrush) return QBrush(Qt::NoBrush);
    return QBrush(ZemisColor(aBrush.Color()), style);
}

} // namespace

// The low byte is red, the next green, the next blue; the top byte is ignored, so 0x000000FF is
// pure red.
QColor ZemisColor(uint32_t aColor) { return QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF)); }

double TViewTransform::PaperToPixels(double aMillimetres, double aViewScale) const
{
    // A zero, negative, NaN or infinite view scale means a fixed screen size, so 1 mm gives about
    // 3.78 pixels at any zoom.
    if (!(aViewScale > 0) || !std::isfinite(aViewScale)) return aMillimetres * cPixelsPerMillimetre;
    // Millimetres become metres of paper, over the view scale world units, times Scale pixels: 0.5
    // mm at view scale 0.001 is 0.5 world units, 2 pixels at Scale 4.
    return aMillimetres / 1000 / aViewScale * Scale;
}

void TShapeOutline::Clear()
{
    Closed.clear();
    Open.clear();
    Points.clear();
    Bounds = QRectF();
}

void TShapeOutline::AddPart(const std::vector<TVertex>& v, bool aClosed, const TViewTransform& t)
{
    if (v.empty()) return;
    // A part of one vertex can be neither stroked nor filled, so it becomes a dot.
    if (v.size() == 1) {
        Points.push_back(t.ToImage(v[0].X, v[0].Y));
        return;
    }
    QPolygonF poly;
    poly.reserve(qsizetype(v.size()));
    auto edge = [&](const TVertex& a, const TVertex& b) {
        TArc arc;
        // The convexity sits on the edge's end vertex; when ArcOf finds no arc the edge stays a
        // straight chord.
        if (b.Convexity != 0 && ArcOf(a, b, b.Convexity, arc)) {
            // At least two chords per arc, else one per 5 degrees: a quarter circle gets 18, so 17
            // inner points come before the end vertex.
            int steps = std::max(2, int(std::ceil(std::fabs(arc.Sweep) / cArcStep)));
            for (int i = 1; i < steps; ++i) {
                double angle = arc.Start + arc.Sweep * i / steps;
                poly << t.ToImage(arc.CX + arc.Radius * std::cos(angle), arc.CY + arc.Radius * std::sin(angle));
            }
        }
        poly << t.ToImage(b.X, b.Y);
    };
    poly << t.ToImage(v[0].X, v[0].Y);
    for (size_t i = 1; i < v.size(); ++i) edge(v[i - 1], v[i]);
    if (aClosed) {
        // The closing edge takes its convexity from the first vertex, so an arc can close the ring
        // too.
        edge(v.back(), v[0]);
        // Each closed part is its own subpath; with the odd-even rule set in Finish, an inner ring
        // cuts a hole.
        Closed.addPolygon(poly);
        Closed.closeSubpath();
    } else {
        Open.push_back(std::move(poly));
    }
}

void TShapeOutline::SetContour(IZemisContour& aContour, const TViewTransform& aTransform, std::vector<TVertex>& aVertices)
{
    Clear();
    for (int p = 0, parts = aContour.Count(); p < parts; ++p) {
        auto part = aContour.Item(p);
        // The vector is reused across parts and calls, so it is allocated only up to the largest
        // part.
        aVertices.resize(size_t(part->VertexCount()));
        for (size_t v = 0; v < aVertices.size(); ++v)
            part->GetVertex(int(v), aVertices[v].X, aVertices[v].Y, aVertices[v].Convexity);
        AddPart(aVertices, part->Closed(), aTransform);
    }
    Finish();
}

void TShapeOutline::Finish()
{
    Closed.setFillRule(Qt::OddEvenFill);
    // QRectF's union drops empty rectangles, so a point or a straight line would not count.
    double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
    auto add = [&](const QPointF& p) {
        x1 = std::min(x1, p.x()), y1 = std::min(y1, p.y()), x2 = std::max(x2, p.x()), y2 = std::max(y2, p.y());
    };
    auto addRect = [&](const QRectF& r) { add(r.topLeft()), add(r.bottomRight()); };
    if (!Closed.isEmpty()) addRect(Closed.boundingRect());
    for (auto& p : Open) addRect(p.boundingRect());
    for (auto& p : Points) add(p);
    // With no parts the extremes stay infinite, so an empty outline gets a null rectangle instead.
    Bounds = Empty() ? QRectF() : QRectF(QPointF(x1, y1), QPointF(x2, y2));
}

void TShapePainter::Paint(const TShapeOutline& anOutline, IZemisPainters& aPainters, const TViewTransform& aTransform,
                          const TLabel& aLabel)
{
    int count = aPainters.Count();
    for (int i = 0; i < count; ++i) {
        // Painters are matched by interface in this order; one of none of these kinds draws
        // nothing.
        auto painter = aPainters.Item(i);
        if (auto standard = std::dynamic_pointer_cast<IZemisStandardPainter>(painter))
            Standard(anOutline, *standard, aTransform);
        else if (auto text = std::dynamic_pointer_cast<IZemisTextPainter>(painter))
            Text(anOutline, *text, aTransform, aLabel);
        else if (auto symbol = std::dynamic_pointer_cast<IZemisSymbolPainter>(painter))
            Symbol(anOutline, *symbol, aTransform);
    }
}

void TShapePainter::PaintBare(const TShapeOutline& anOutline)
{
    // save and restore leave the caller's pen and brush as they were.
    FPainter.save();
    FPainter.setPen(QPen(QColor(64, 64, 64), 1));
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawPath(anOutline.Closed);
    for (auto& line : anOutline.Open) FPainter.drawPolyline(line);
    FPainter.setBrush(QColor(64, 64, 64));
    for (auto& point : anOutline.Points) FPainter.drawEllipse(point, 2, 2);
    FPainter.restore();
}

void TShapePainter::Standard(const TShapeOutline& o, IZemisStandardPainter& aPainter, const TViewTransform& t)
{
    auto penData = aPainter.Pen();
    double width = t.PaperToPixels(penData->Width(), penData->ViewScale());
    QPen pen = MakePen(*penData, width);
    QBrush brush = MakeBrush(*aPainter.Brush());
    // fillPath and strokePath take the brush and pen as arguments without setting them on the
    // painter; a NoPen pen strokes nothing.
    if (!o.Closed.isEmpty()) {
        FPainter.fillPath(o.Closed, brush);
        FPainter.strokePath(o.Closed, pen);
    }
    if (pen.style() != Qt::NoPen) {
        FPainter.setPen(pen);
        for (auto& line : o.Open) FPainter.drawPolyline(line);
    }
    if (!o.Points.empty()) {
        // A point is a dot three times the pen's width across.
        double r = std::max(2.0, 1.5 * width);
        FPainter.setPen(pen);
        // A point with no fill is filled with the pen's colour, so it still shows as a solid dot.
        FPainter.setBrush(brush.style() == Qt::NoBrush ? QBrush(pen.color()) : brush);
        for (auto& p : o.Points) FPainter.drawEllipse(p, r, r);
    }
}

void TShapePainter::Text(const TShapeOutline& o, IZemisTextPainter& aPainter, const TViewTransform& t, const TLabel& aLabel)
{
    // The label function runs only after this check, so labels are never fetched for empty shapes.
    if (o.Empty() || !aLabel) return;
    std::string label = aLabel();
    if (label.empty()) return;
    auto font = aPainter.Font();
    // The size is in points of paper.
    double pixels = t.PaperToPixels(font->Size() * 25.4 / 72, font->ViewScale());
    // Text under 2 pixels is skipped; for scale, a 12 point font is about 4.23 mm of paper before
    // PaperToPixels.
    if (pixels < 2) return;
    QFont qfont(QString::fromStdString(font->Name()));
    qfont.setPixelSize(std::max(1, int(std::lround(pixels))));
    FPainter.setFont(qfont);
    FPainter.setPen(ZemisColor(font->Color()));
    QString text = QString::fromStdString(label);
    // Points are labelled to their upper right, other shapes in the middle of their bounds.
    if (o.Closed.isEmpty() && o.Open.empty())
        for (auto& p : o.Points) FPainter.drawText(p + QPointF(pixels / 3, -pixels / 3), text);
    else
        FPainter.drawText(QRectF(o.Bounds.center() - QPointF(5000, 5000), QSizeF(10000, 10000)), Qt::AlignCenter, text);
}

void TShapePainter::Symbol(const TShapeOutline& o, IZemisSymbolPainter& aPainter, const TViewTransform& t)
{
    // Picture coordinates are metres of paper, y downwards, centred on the anchor.
    double perUnit = t.PaperToPixels(1000, aPainter.PictureZoomScale());
    auto figures = aPainter.Picture()->Figures();
    int count = figures->Count();
    auto draw = [&](QPointF anAt) {
        for (int i = 0; i < count; ++i) Figure(*figures->Item(i), anAt, perUnit);
    };
    // A single picture on each point, or one in the middle of a line's or an area's bounds.
    if (!o.Closed.isEmpty() || !o.Open.empty()) draw(o.Bounds.center());
    else
        for (auto& p : o.Points) draw(p);
}

void TShapePainter::Figure(IZemisPictureFigure& f, QPointF anAt, double perUnit)
{
    if (!f.Visible()) return;
    // Offsets are from the anchor: Left -0.001 and Width 0.002 at 1000 pixels per metre give a
    // frame 2 pixels wide centred on it.
    QRectF r(anAt.x() + f.Left() * perUnit, anAt.y() + f.Top() * perUnit, f.Width() * perUnit, f.Height() * perUnit);
    auto penData = f.Pen();
    // Pen widths are millimetres, so dividing by 1000 gives metres of paper before scaling.
    QPen pen = MakePen(*penData, penData->Width() / 1000 * perUnit);
    QBrush brush = MakeBrush(*f.Brush());
    FPainter.setPen(pen);
    FPainter.setBrush(brush);
    switch (f.Kind()) {
    case fkRectangle: FPainter.drawRect(r); break;
    case fkRing:
    // A ring is drawn like an ellipse; its brush decides whether it is filled.
    case fkEllipse: FPainter.drawEllipse(r); break;
    case fkCross:
        FPainter.drawLine(r.topLeft(), r.bottomRight());
        FPainter.drawLine(r.bottomLeft(), r.topRight());
        break;
    case fkLine: FPainter.drawLine(r.topLeft(), r.bottomRight()); break;
    case fkText: FPainter.drawText(r, Qt::AlignCenter, QString::fromStdString(f.Name())); break;
    case fkPicture: {
        // The brush fills the whole frame first; a figure that is not an image figure stops there.
        FPainter.fillRect(r, brush);
        auto figure = dynamic_cast<IZemisImageFigure*>(&f);
        if (!figure) break;
        const QImage& image = Image(figure->ImageData());
        if (image.isNull()) break;
        // An unstretched image keeps its pixel size at the frame's top left; stretched it fills
        // the frame, or with Proportional fits inside it keeping its aspect, still from the top
        // left unless Center moves it.
        QRectF target(r.topLeft(), QSizeF(image.size()));
        if (figure->Stretch()) {
            target = r;
            if (figure->Proportional()) {
                QSizeF fitted = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.topLeft(), fitted);
            }
        }
        if (figure->Center()) target.moveCenter(r.center());
        FPainter.save();
        // Clipping to the frame keeps an image larger than the frame from spilling out.
        FPainter.setClipRect(r, Qt::IntersectClip);
        // The image lies over the figure's brush, which shows through its transparent pixels.
        FPainter.drawImage(target, image);
        FPainter.restore();
        break;
    }
    default: break;
    }
}

const QImage& TShapePainter::Image(const std::string& aBytes)
{
    // Images are cached by their bytes; a failed decode is stored as a null image, so it is not
    // retried.
    auto it = FImages.find(aBytes);
    if (it == FImages.end()) {
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(aBytes.data()), int(aBytes.size()));
        it = FImages.emplace(aBytes, std::move(image)).first;
    }
    // The reference stays valid while the painter lives, since inserting into an unordered_map
    // never moves its elements.
    return it->second;
}

} // namespace Zemis
