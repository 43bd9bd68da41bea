#include "zemis/gui/MapWidget.h"

#include "zemis/db/MapObjects.h"
#include "zemis/render/MapRenderer.h"
#include "zemis/render/ShapeDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace Zemis {

using namespace Plankat;

namespace {
const int cClickTolerance = 3;     // pixels a press may move and still be a click; the pick radius
const double cWheelStep = 1.25;    // zoom factor of one wheel notch
const QColor cSelection(255, 0, 255);
} // namespace

TMapWidget::TMapWidget(std::shared_ptr<TZemisHost> aHost, QWidget* aParent) : QWidget(aParent), FHost(std::move(aHost))
{
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

TBounds TMapWidget::ViewRect() const
{
    auto& w = FHost->WindowState();
    TBounds r;
    r.Add(w.ViewX1, w.ViewY1);
    r.Add(w.ViewX2, w.ViewY2);
    return r;
}

double TMapWidget::Scale() const
{
    auto& w = FHost->WindowState();
    return std::max(width(), 1) / (w.ViewX2 - w.ViewX1);
}

QPointF TMapWidget::ToWorld(QPointF aPixel) const
{
    auto& w = FHost->WindowState();
    double s = Scale();
    return {w.ViewX1 + aPixel.x() / s, w.ViewY2 - aPixel.y() / s};
}

void TMapWidget::SetView(double anX1, double anY2, double aScale)
{
    if (!std::isfinite(anX1) || !std::isfinite(anY2) || !(aScale > 1e-12) || !(aScale < 1e12)) return;
    auto& w = FHost->WindowState();
    w.ViewX1 = anX1;
    w.ViewY2 = anY2;
    w.ViewX2 = anX1 + std::max(width(), 1) / aScale;
    w.ViewY1 = anY2 - std::max(height(), 1) / aScale;
    Redraw();
    if (ViewChanged) ViewChanged();
}

void TMapWidget::ShowRect(const TBounds& aRect)
{
    if (aRect.Empty) return;
    if (!FSized) {
        // Shown once the widget has its size.
        FFitAll = false;
        auto& w = FHost->WindowState();
        w.ViewX1 = aRect.X1, w.ViewY1 = aRect.Y1, w.ViewX2 = aRect.X2, w.ViewY2 = aRect.Y2;
        return;
    }
    double rw = aRect.X2 - aRect.X1, rh = aRect.Y2 - aRect.Y1;
    if (!(rw > 0) && !(rh > 0)) rw = rh = 1;
    const double w = std::max(width(), 1), h = std::max(height(), 1);
    double s = std::min(rw > 0 ? w / rw : HUGE_VAL, rh > 0 ? h / rh : HUGE_VAL);
    SetView((aRect.X1 + aRect.X2) / 2 - w / 2 / s, (aRect.Y1 + aRect.Y2) / 2 + h / 2 / s, s);
}

void TMapWidget::ShowAll() { ShowRect(StoredExtentWithMargin(*FHost->Database())); }

void TMapWidget::Redraw()
{
    FCacheValid = false;
    update();
}

std::string TMapWidget::ObjectAt(QPoint aPixel) const
{
    auto app = FHost->Application();
    auto view = app->ActiveProjectView();
    if (!view) return {};
    auto db = app->ActiveDb();
    QPointF p = ToWorld(aPixel);
    double r = cClickTolerance / Scale();
    auto objects = db->MapObjects();
    std::string found;
    // Later layers and later objects are drawn over earlier ones: the last hit is on top.
    for (auto& layer : VisibleLayers(*view, *db))
        for (auto q = QueryByRect(*objects, p.x() - r, p.y() - r, p.x() + r, p.y() + r, {layer->ID()}); !q->Eof(); q->MoveNext())
            found = q->ObjectID();
    return found;
}

void TMapWidget::DrawCache()
{
    FCache = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    FProblem.clear();
    try {
        TMapRenderer(FHost).Render(FCache, ViewRect());
    } catch (const std::exception& e) {
        FCache.fill(Qt::white);
        FProblem = QString::fromStdString(e.what());
    }
    FCacheValid = true;
}

void TMapWidget::DrawSelection(QPainter& aPainter)
{
    auto app = FHost->Application();
    auto selection = app->Selection();
    if (selection->Count() == 0) return;
    auto& w = FHost->WindowState();
    TViewTransform t;
    t.Scale = Scale();
    t.OriginX = w.ViewX1;
    t.OriginY = w.ViewY2;
    auto objects = app->ActiveDb()->MapObjects();
    TShapeOutline outline;
    std::vector<TVertex> vertices;
    aPainter.setPen(QPen(cSelection, 2));
    aPainter.setBrush(Qt::NoBrush);
    for (int i = 0; i < selection->Count(); ++i) {
        std::string id = selection->IDs(i);
        if (!objects->IsObjectExists(id)) continue;
        auto shapes = objects->GetObject(id)->Shapes();
        for (int s = 0; s < shapes->Count(); ++s) {
            outline.SetContour(*shapes->Item(s)->Contour(), t, vertices);
            aPainter.drawPath(outline.Closed);
            for (auto& line : outline.Open) aPainter.drawPolyline(line);
            for (auto& point : outline.Points) aPainter.drawEllipse(point, 5, 5);
        }
    }
}

void TMapWidget::paintEvent(QPaintEvent*)
{
    if (!FCacheValid || FCache.size() != size()) DrawCache();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(FDragOffset, FCache);
    p.translate(FDragOffset);
    p.setRenderHint(QPainter::Antialiasing, true);
    try {
        DrawSelection(p);
    } catch (const std::exception&) {
        // An object removed while it was selected: nothing to outline.
    }
    p.resetTransform();
    if (!FProblem.isEmpty()) {
        p.setPen(Qt::darkRed);
        p.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, FProblem);
    }
}

void TMapWidget::resizeEvent(QResizeEvent*)
{
    // The top left corner and the scale stay; the widget shows more or less of the world.
    if (!FSized) {
        FSized = true;
        TBounds all = FFitAll ? StoredExtentWithMargin(*FHost->Database()) : TBounds();
        ShowRect(all.Empty ? ViewRect() : all);
        return;
    }
    auto& w = FHost->WindowState();
    double s = (w.ViewX2 - w.ViewX1) > 0 && width() > 0 ? Scale() : 0;
    if (!(s > 0) || !std::isfinite(s)) return;
    w.ViewX2 = w.ViewX1 + width() / s;
    w.ViewY1 = w.ViewY2 - height() / s;
    Redraw();
    if (ViewChanged) ViewChanged();
}

void TMapWidget::mousePressEvent(QMouseEvent* anEvent)
{
    if (anEvent->button() != Qt::LeftButton) return;
    FDragging = true;
    FPressAt = anEvent->position().toPoint();
    FDragOffset = {};
}

void TMapWidget::mouseMoveEvent(QMouseEvent* anEvent)
{
    QPoint at = anEvent->position().toPoint();
    if (FDragging) {
        FDragOffset = at - FPressAt;
        update();
    }
    if (CursorMoved) {
        QPointF p = ToWorld(at - FDragOffset);
        CursorMoved(p.x(), p.y());
    }
}

void TMapWidget::mouseReleaseEvent(QMouseEvent* anEvent)
{
    if (anEvent->button() != Qt::LeftButton || !FDragging) return;
    FDragging = false;
    QPoint offset = anEvent->position().toPoint() - FPressAt;
    FDragOffset = {};
    if (offset.manhattanLength() > cClickTolerance) {
        auto& w = FHost->WindowState();
        double s = Scale();
        SetView(w.ViewX1 - offset.x() / s, w.ViewY2 + offset.y() / s, s);
        return;
    }
    update();
    try {
        std::string id = ObjectAt(FPressAt);
        auto selection = FHost->Application()->Selection();
        if (id.empty())
            selection->DeselectAll();
        else if (anEvent->modifiers() & Qt::ControlModifier)
            selection->Select(id, -1);
        else
            selection->SelectAlone(id, -1);
    } catch (const std::exception& e) {
        FProblem = QString::fromStdString(e.what());
    }
}

void TMapWidget::wheelEvent(QWheelEvent* anEvent)
{
    double notches = anEvent->angleDelta().y() / 120.0;
    if (notches == 0) return;
    QPointF at = anEvent->position();
    QPointF p = ToWorld(at);
    double s = Scale() * std::pow(cWheelStep, notches);
    SetView(p.x() - at.x() / s, p.y() + at.y() / s, s);
    anEvent->accept();
}

} // namespace Zemis
