#pragma once
// Paints one shape with a painter collection: standard painters (pen, brush, hatches; closed parts
// filled odd-even, so holes stay empty), text painters and symbol painters with their pictures.
#include "plankat/host/ZemisAPI.h"
#include "zemis/db/ObjectGeometry.h"
#include "zemis/render/ViewTransform.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zemis {

// A shape's parts in image coordinates, arcs replaced by short chords.
struct TShapeOutline {
    QPainterPath Closed;              // closed parts, filled odd-even
    std::vector<QPolygonF> Open;      // open parts, stroked only
    std::vector<QPointF> Points;      // parts of a single vertex
    QRectF Bounds;
    bool Empty() const { return Closed.isEmpty() && Open.empty() && Points.empty(); }
    void Clear();
    // Appends a part from its vertices (convexity on the end vertex of each arc edge).
    void AddPart(const std::vector<TVertex>& aVertices, bool aClosed, const TViewTransform& aTransform);
    void Finish();
    // Clear, every part of the contour, Finish; aVertices is working space.
    void SetContour(Plankat::IZemisContour& aContour, const TViewTransform& aTransform, std::vector<TVertex>& aVertices);
};

class TShapePainter {
public:
    explicit TShapePainter(QPainter& aPainter) : FPainter(aPainter) {}
    // The text that text painters write, asked for only when there is one.
    using TLabel = std::function<std::string()>;
    // Paints the outline with each painter in order.
    void Paint(const TShapeOutline& anOutline, Plankat::IZemisPainters& aPainters, const TViewTransform& aTransform,
               const TLabel& aLabel);
    // The host's own display of a shape whose style has no painters: a thin dark grey outline and
    // dots for single points, so that such objects can still be seen and picked.
    void PaintBare(const TShapeOutline& anOutline);

private:
    void Standard(const TShapeOutline& anOutline, Plankat::IZemisStandardPainter& aPainter, const TViewTransform& aTransform);
    void Text(const TShapeOutline& anOutline, Plankat::IZemisTextPainter& aPainter, const TViewTransform& aTransform,
              const TLabel& aLabel);
    void Symbol(const TShapeOutline& anOutline, Plankat::IZemisSymbolPainter& aPainter, const TViewTransform& aTransform);
    void Figure(Plankat::IZemisPictureFigure& aFigure, QPointF anAt, double aPixelsPerUnit);
    const QImage& Image(const std::string& aBytes);

    QPainter& FPainter;
    std::unordered_map<std::string, QImage> FImages;
};

// 0x00BBGGRR as a colour.
QColor ZemisColor(uint32_t aColor);

} // namespace Zemis
