/*
 * Shows the host's view by rendering it on a worker thread into an image and painting the last
 * finished image, moved and scaled to the current view, with the selection outlines and the object
 * being created drawn straight onto the widget on every paint. The view rectangle lives in the
 * host's window state; the scale is the widget width over the view's world width, and pixels are
 * measured from the top-left corner (ViewX1, ViewY2), with world y growing upwards. Redraw marks
 * the view dirty, cancels a running drawing and posts one start; StartDrawing, FinishDrawing and
 * StopDrawing keep at most one thread, and HoldDrawing/ReleaseDrawing nest to keep it stopped
 * while data changes. Dragging pans, the wheel zooms about the cursor, and a click selects an
 * object or, while creating one, places a point.
 */
#include "zemis/gui/MapWidget.h"

#include "zemis/db/MapObjects.h"
#include "zemis/render/MapRenderer.h"
#include "zemis/render/ShapeDrawing.h"
#include "zemis/render/ViewTransform.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

namespace Zemis {

using namespace Plankat;

namespace {
const int cClickTolerance = 3;     // pixels a press may move and still be a click; the pick radius
// Two notches multiply the scale by 1.5625; notches with the other sign divide it.
const double cWheelStep = 1.25;    // zoom factor of one wheel notch
const QColor cSelection(255, 0, 255);
const QColor cCreation(0, 120, 215);
} // namespace

// A drawing for one view, made by the drawing thread.
struct TMapWidget::TDrawing {
    // Shared by the GUI and the drawing thread: the GUI sets Cancel while the renderer reads it,
    // and the other fields are written by the thread and read only after FinishDrawing has waited
    // for it. X1, Y2 and Scale record the view the image was made for, so paintEvent can place it
    // in a later view.
    QImage Image;
    TBounds Rect;
    double X1 = 0, Y2 = 0, Scale = 0;
    std::atomic<bool> Cancel = false;
    bool Cancelled = false;
    QString Problem;
};

TMapWidget::TMapWidget(std::shared_ptr<TZemisHost> aHost, QWidget* aParent) : QWidget(aParent), FHost(std::move(aHost))
{
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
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
    // The width is at least 1 so a widget of zero width still gives a nonzero scale; 800 pixels
    // over 400 world units give 2 pixels per unit.
    return std::max(width(), 1) / (w.ViewX2 - w.ViewX1);
}

TViewTransform TMapWidget::Transform() const
{
    auto& w = FHost->WindowState();
    TViewTransform t;
    t.Scale = Scale();
    t.OriginX = w.ViewX1;
    // The origin is the top-left corner: screen y grows downwards from the view's top edge ViewY2.
    t.OriginY = w.ViewY2;
    return t;
}

QPointF TMapWidget::ToWorld(QPointF aPixel) const { return Transform().ToWorld(aPixel); }

void TMapWidget::SetView(double anX1, double anY2, double aScale)
{
    // Non-finite origins and scales outside (1e-12, 1e12) leave the view as it is; NaN fails both
    // scale tests.
    if (!std::isfinite(anX1) || !std::isfinite(anY2) || !(aScale > 1e-12) || !(aScale < 1e12)) return;
    auto& w = FHost->WindowState();
    TViewTransform t;
    t.Scale = aScale, t.OriginX = anX1, t.OriginY = anY2;
    w.ViewX1 = anX1;
    w.ViewY2 = anY2;
    // The right and bottom edges follow from the widget's size, so the stored rectangle always has
    // the widget's aspect.
    w.ViewX2 = t.RightEdge(std::max(width(), 1));
    w.ViewY1 = t.BottomEdge(std::max(height(), 1));
    Redraw();
    if (ViewChanged) ViewChanged();
}

void TMapWidget::ShowRect(const TBounds& aRect)
{
    if (aRect.Empty) return;
    // Before the first resize the rectangle is stored as given, and clearing FFitAll makes that
    // first resize fit this rectangle instead of the database's extent.
    if (!FSized) {
        // Shown once the widget has its size.
        FFitAll = false;
        auto& w = FHost->WindowState();
        w.ViewX1 = aRect.X1, w.ViewY1 = aRect.Y1, w.ViewX2 = aRect.X2, w.ViewY2 = aRect.Y2;
        return;
    }
    auto t = TViewTransform::Fitted(aRect.X1, aRect.Y1, aRect.X2, aRect.Y2, std::max(width(), 1), std::max(height(), 1));
    SetView(t.OriginX, t.OriginY, t.Scale);
}

void TMapWidget::ShowAll() { ShowRect(StoredExtentWithMargin(*FHost->Database())); }

void TMapWidget::Redraw()
{
    FDirty = true;
    if (FThread) FDrawing->Cancel = true;
    // FStartPosted folds all Redraw calls of one event-loop turn into a single StartDrawing; a
    // cancelled drawing restarts on its finish because FDirty is set, and update() meanwhile
    // repaints the old image.
    if (!FStartPosted) {
        FStartPosted = true;
        QTimer::singleShot(0, this, [this]() {
            FStartPosted = false;
            StartDrawing();
        });
    }
    update();
}

std::string TMapWidget::ObjectAt(QPoint aPixel) const
{
    auto app = FHost->Application();
    auto view = app->ActiveProjectView();
    if (!view) return {};
    auto db = app->ActiveDb();
    QPointF p = ToWorld(aPixel);
    // The pick radius in world units: at 2 pixels per unit, 3 pixels is 1.5 units; the query takes
    // the square of that half-width around the point. An empty id means no hit or no active
    // project view.
    double r = cClickTolerance / Scale();
    auto objects = db->MapObjects();
    std::string found;
    // Later layers and later objects are drawn over earlier ones: the last hit is on top.
    for (auto& layer : VisibleLayers(*view, *db))
        for (auto q = QueryByRect(*objects, p.x() - r, p.y() - r, p.x() + r, p.y() + r, {layer->ID()}); !q->Eof(); q->MoveNext())
            found = q->ObjectID();
    return found;
}

TMapWidget::~TMapWidget()
{
    // StartDrawing refuses while held, so the drawing StopDrawing finishes starts nothing new.
    FHolds = 1; // nothing starts again
    StopDrawing();
}

void TMapWidget::StartDrawing()
{
    // One drawing at a time: a newer view waits until the cancelled one has stopped.
    if (FThread || FHolds > 0 || !FDirty || !FSized) return;
    FDirty = false;
    auto drawing = std::make_shared<TDrawing>();
    auto& w = FHost->WindowState();
    // Rendered at the widget's size, at least 1 by 1 pixel.
    drawing->Image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    drawing->Rect = ViewRect();
    drawing->X1 = w.ViewX1, drawing->Y2 = w.ViewY2, drawing->Scale = Scale();
    try {
        // The reader is opened lazily and updated from the host here, on the GUI thread, before
        // the thread starts; the thread then works only with the reader. On failure the problem is
        // shown on a white image finished at once.
        if (!FReader) FReader = FHost->OpenReader();
        FReader->CopyDrawingState(*FHost);
    } catch (const std::exception& e) {
        drawing->Image.fill(Qt::white);
        drawing->Problem = QString::fromStdString(e.what());
        FDrawing = drawing;
        FinishDrawing();
        return;
    }
    FDrawing = drawing;
    // The lambda holds the drawing and the reader by value, so both stay valid if the widget
    // replaces its own pointers while the thread runs.
    FThread = QThread::create([drawing, reader = FReader]() {
        try {
            TMapRenderer renderer(reader);
            renderer.SetCancelFlag(&drawing->Cancel);
            drawing->Cancelled = renderer.Render(drawing->Image, drawing->Rect).Cancelled;
        } catch (const std::exception& e) {
            drawing->Image.fill(Qt::white);
            drawing->Problem = QString::fromStdString(e.what());
        }
    });
    connect(FThread, &QThread::finished, this, [this, drawing]() {
        // StopDrawing or WaitForDrawing may already have finished this drawing and started
        // another; the check keeps a late signal from finishing the wrong one.
        if (FDrawing == drawing) FinishDrawing();
    });
    FThread->start();
}

void TMapWidget::FinishDrawing()
{
    if (FThread) {
        FThread->wait();
        delete FThread;
        FThread = nullptr;
    }
    // Moved out first so a StartDrawing at the end can set FDrawing afresh.
    auto drawing = std::move(FDrawing);
    FDrawing = nullptr;
    if (FReader) {
        // Errors of modifiers are kept where the host keeps them.
        auto& errors = FReader->WindowState().ModifierErrors;
        auto& kept = FHost->WindowState().ModifierErrors;
        kept.insert(kept.end(), errors.begin(), errors.end());
        errors.clear();
    }
    // A cancelled image is dropped and the previous one stays on screen; otherwise the problem
    // text is replaced too, so a good drawing clears an old error.
    if (drawing && !drawing->Cancelled) {
        FCache = std::move(drawing->Image);
        FCacheX1 = drawing->X1, FCacheY2 = drawing->Y2, FCacheScale = drawing->Scale;
        FProblem = drawing->Problem;
        update();
    }
    if (FDirty) StartDrawing();
}

void TMapWidget::StopDrawing()
{
    if (!FThread) return;
    FDrawing->Cancel = true;
    FThread->wait();
    // The view a cancelled drawing was for is still undrawn, so it is marked dirty; FinishDrawing
    // then restarts it unless drawing is held.
    if (FDrawing->Cancelled) FDirty = true;
    FinishDrawing();
}

void TMapWidget::WaitForDrawing()
{
    // Blocks the GUI thread until no thread runs and nothing is pending; while held or before the
    // first resize it returns with FDirty left set.
    while (FThread || (FDirty && FHolds == 0 && FSized)) {
        if (!FThread) StartDrawing();
        if (FThread) FinishDrawing();
    }
}

void TMapWidget::ModifiersChanged()
{
    // Holding stops the thread first, so the reader's state is not changed while it renders.
    HoldDrawing();
    if (FReader) {
        try {
            FReader->CopyDrawingState(*FHost);
        } catch (const std::exception&) {
            // The reader is dropped and StartDrawing opens a new one.
            FReader.reset(); // opened again by the next drawing
        }
    }
    Redraw();
    ReleaseDrawing();
}

void TMapWidget::HoldDrawing()
{
    // Holds nest: only the first stops the drawing, and FHolds is already 1 when StopDrawing runs,
    // so nothing restarts.
    if (FHolds++ == 0) StopDrawing();
}

void TMapWidget::ReleaseDrawing()
{
    // Only the last release redraws, and only if a redraw was asked for while held; a release
    // without a hold is ignored.
    if (FHolds > 0 && --FHolds == 0 && FDirty) Redraw();
}

void TMapWidget::DrawSelection(QPainter& aPainter)
{
    auto app = FHost->Application();
    auto selection = app->Selection();
    if (selection->Count() == 0) return;
    const TViewTransform t = Transform();
    auto objects = app->ActiveDb()->MapObjects();
    TShapeOutline outline;
    std::vector<TVertex> vertices;
    aPainter.setPen(QPen(cSelection, 2));
    aPainter.setBrush(Qt::NoBrush);
    for (int i = 0; i < selection->Count(); ++i) {
        std::string id = selection->IDs(i);
        // Selected ids whose objects are gone are skipped; other lookup errors are caught by
        // paintEvent.
        if (!objects->IsObjectExists(id)) continue;
        auto shapes = objects->GetObject(id)->Shapes();
        for (int s = 0; s < shapes->Count(); ++s) {
            // The outline converts each contour to pixels with the current transform, reusing the
            // vertex buffer, and splits it into closed rings, open lines and single points
            // (circles of radius 5).
            outline.SetContour(*shapes->Item(s)->Contour(), t, vertices);
            aPainter.drawPath(outline.Closed);
            for (auto& line : outline.Open) aPainter.drawPolyline(line);
            for (auto& point : outline.Points) aPainter.drawEllipse(point, 5, 5);
        }
    }
}

QPointF TMapWidget::ToPixel(QPointF aWorld) const { return Transform().ToImage(aWorld); }

void TMapWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // During a drag everything but the problem text is shifted by the drag offset, so the map
    // follows the mouse before the view moves on release.
    p.translate(FDragOffset);
    if (!FCache.isNull() && FCacheScale > 0) {
        // The last drawing where its view lies in the current one (moved and scaled).
        QPointF topLeft = ToPixel({FCacheX1, FCacheY2});
        double k = Scale() / FCacheScale;
        p.setRenderHint(QPainter::SmoothPixmapTransform, k != 1);
        p.drawImage(QRectF(topLeft, QSizeF(FCache.width() * k, FCache.height() * k)), FCache);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    try {
        DrawSelection(p);
    } catch (const std::exception&) {
        // An object removed while it was selected: nothing to outline.
    }
    DrawCreation(p);
    // The problem text is drawn without the drag offset so it stays centred.
    p.resetTransform();
    if (!FProblem.isEmpty()) {
        p.setPen(Qt::darkRed);
        p.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, FProblem);
    }
}

void TMapWidget::resizeEvent(QResizeEvent* anEvent)
{
    // The top left corner and the scale stay; the widget shows more or less of the world.
    if (!FSized) {
        FSized = true;
        // The first resize shows the whole database, unless ShowRect stored a rectangle earlier,
        // in which case that rectangle, or the stored view if the extent is empty.
        TBounds all = FFitAll ? StoredExtentWithMargin(*FHost->Database()) : TBounds();
        ShowRect(all.Empty ? ViewRect() : all);
        return;
    }
    auto& w = FHost->WindowState();
    // The view's rectangle was made for the old size: the scale is the old width's.
    const int oldWidth = anEvent->oldSize().width() > 0 ? anEvent->oldSize().width() : width();
    TViewTransform t = Transform();
    // With 800 old pixels over 400 units the scale is 2; widened to 1000 pixels the view grows to
    // ViewX1 + 500. A non-positive or non-finite scale leaves the view.
    t.Scale = (w.ViewX2 - w.ViewX1) > 0 ? oldWidth / (w.ViewX2 - w.ViewX1) : 0;
    if (!(t.Scale > 0) || !std::isfinite(t.Scale)) return;
    w.ViewX2 = t.RightEdge(width());
    w.ViewY1 = t.BottomEdge(height());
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
    // Kept for the rubber band line to the cursor.
    FCursor = at;
    if (FDragging) FDragOffset = at - FPressAt;
    if (FDragging || (FCreation && FCreation->RubberBand && !FCreation->Points.empty())) update();
    if (CursorMoved) {
        // During a drag the image is shifted by the offset, so the world point under the cursor is
        // the one at the unshifted pixel.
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
    // A move of more than 3 pixels (Manhattan) pans: dragging 100 pixels right at 2 pixels per
    // unit moves ViewX1 50 units left, and dragging down raises ViewY2.
    if (offset.manhattanLength() > cClickTolerance) {
        auto& w = FHost->WindowState();
        double s = Scale();
        SetView(w.ViewX1 - offset.x() / s, w.ViewY2 + offset.y() / s, s);
        return;
    }
    update();
    if (FCreation) {
        // The point is placed where the button went down, not where it came up.
        AddCreationPoint(ToWorld(FPressAt));
        return;
    }
    try {
        std::string id = ObjectAt(FPressAt);
        auto selection = FHost->Application()->Selection();
        // No hit clears the selection, Ctrl adds the object, otherwise it becomes the only
        // selected one; errors show as text on the map.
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

void TMapWidget::mouseDoubleClickEvent(QMouseEvent* anEvent)
{
    // The double click's point ends the object (the first click of the two may have placed it).
    if (FCreation && anEvent->button() == Qt::LeftButton) {
        // The second click of a double click is skipped by AddCreationPoint when it lies within 3
        // pixels of the last point.
        FDragging = false; // the release that follows is no click
        AddCreationPoint(ToWorld(anEvent->position()));
        // Reaching the style's maximum may already have finished the object.
        if (FCreation) FinishCreation();
    }
    else
        QWidget::mouseDoubleClickEvent(anEvent);
}

void TMapWidget::keyPressEvent(QKeyEvent* anEvent)
{
    if (!FCreation) return QWidget::keyPressEvent(anEvent);
    switch (anEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: FinishCreation(); break;
    case Qt::Key_Escape:
        CancelCreation();
        Say("Создание объекта отменено");
        break;
    case Qt::Key_Backspace:
        // Backspace removes the last placed point.
        if (!FCreation->Points.empty()) FCreation->Points.pop_back();
        update();
        break;
    default: QWidget::keyPressEvent(anEvent);
    }
}

void TMapWidget::wheelEvent(QWheelEvent* anEvent)
{
    // A standard notch is 120 units of angle delta; smaller deltas give fractional notches.
    double notches = anEvent->angleDelta().y() / 120.0;
    if (notches == 0) return;
    QPointF at = anEvent->position();
    QPointF p = ToWorld(at);
    double s = Scale() * std::pow(cWheelStep, notches);
    // Zooms about the cursor: the world point under it stays at its pixel. Cursor at (200, 100),
    // point (1000, 500), new scale 2.5: X1 = 1000 − 80 = 920 and Y2 = 500 + 40 = 540.
    SetView(p.x() - at.x() / s, p.y() + at.y() / s, s);
    anEvent->accept();
}

// ---- creating an object ----

void TMapWidget::Say(const QString& aText)
{
    if (Message) Message(aText);
}

QString TMapWidget::StyleTitle() const
{
    // Long classifier names are cut so the status bar shows the whole message.
    const int most = 48;
    QString name = QString::fromStdString(FCreation->StyleName.empty() ? FCreation->StyleId : FCreation->StyleName);
    // A longer name keeps 47 characters and an ellipsis, 48 in all.
    return name.size() > most ? name.left(most - 1) + "…" : name;
}

void TMapWidget::StartCreation(const std::string& aStyleId, int aFlags)
{
    auto style = FHost->Application()->ActiveDb()->StyleFromID(aStyleId);
    TCreation c;
    c.StyleId = style->ID();
    c.LayerId = style->Layer()->ID();
    c.StyleName = style->Name();
    c.Flags = aFlags;
    // At least one point is needed; a maximum of 0 means no limit, as AddCreationPoint only
    // finishes on its own for a positive maximum.
    c.MinPoints = std::max(style->MinPoints(), 1);
    c.MaxPoints = std::max(style->MaxPoints(), 0);
    // A one-point style draws no line and never closes or uses the rubber band; closing and rubber
    // band are on only where the style's value is 1.
    c.Point = c.MaxPoints == 1;
    c.Closed = !c.Point && style->CreationClosing() == 1;
    c.RubberBand = !c.Point && style->CreationStart() == 1;
    // Replaces any creation in progress; keyboard focus lets Enter, Esc and Backspace reach
    // keyPressEvent.
    FCreation = std::move(c);
    setFocus(Qt::OtherFocusReason);
    setCursor(Qt::PointingHandCursor);
    Say("Создание объекта в стиле «" + StyleTitle() + "»: щелчок — точка, Enter — готово, Esc — отмена");
    update();
}

void TMapWidget::CancelCreation()
{
    FCreation.reset();
    setCursor(Qt::CrossCursor);
    update();
}

std::vector<QPointF> TMapWidget::CreationPoints() const { return FCreation ? FCreation->Points : std::vector<QPointF>(); }

void TMapWidget::AddCreationPoint(QPointF aWorld)
{
    // The second click of a double click adds no point of its own.
    if (!FCreation->Points.empty() && (ToPixel(FCreation->Points.back()) - ToPixel(aWorld)).manhattanLength() <= cClickTolerance) return;
    FCreation->Points.push_back(aWorld);
    update();
    // Reaching the maximum finishes at once, so a point style is made by one click.
    if (FCreation->MaxPoints > 0 && int(FCreation->Points.size()) >= FCreation->MaxPoints) FinishCreation();
}

void TMapWidget::FinishCreation()
{
    TCreation& c = *FCreation;
    // Too few points: the message names the minimum and creation stays open for more points.
    if (int(c.Points.size()) < c.MinPoints) {
        Say("Объекту в стиле «" + StyleTitle() + "» нужно точек не меньше: " + QString::number(c.MinPoints));
        return;
    }
    std::string id;
    auto objects = FHost->Application()->ActiveDb()->MapObjects();
    try {
        // The object gets one shape in the chosen style with one contour through the placed
        // points, closed as the style asks.
        auto object = objects->AddObject(c.LayerId);
        id = object->ID();
        auto part = object->Shapes()->Insert(-1, c.StyleId)->Contour()->Insert(-1);
        for (const QPointF& p : c.Points) part->InsertVertex(-1, p.x(), p.y(), 0);
        part->SetClosed(c.Closed);
        objects->UpdateChanges();
    } catch (const std::exception& e) {
        // Nothing is stored: the object is forgotten, the points stay for another try.
        try {
            // A partly made object is deleted, ignoring errors from the deletion itself.
            if (!id.empty()) objects->DeleteObject(id);
        } catch (const std::exception&) {
        }
        Say(QString::fromStdString(std::string("Объект не создан: ") + e.what()));
        return;
    }
    // On success creation ends, the map redraws, the new object becomes the only selection
    // (failures there are ignored), and ObjectCreated lets the main window tell the add-ons.
    CancelCreation();
    Redraw();
    try {
        FHost->Application()->Selection()->SelectAlone(id, -1);
    } catch (const std::exception&) {
    }
    Say(QString::fromStdString("Создан объект " + id));
    if (ObjectCreated) ObjectCreated(id);
}

void TMapWidget::DrawCreation(QPainter& aPainter)
{
    if (!FCreation || FCreation->Points.empty()) return;
    QPolygonF line;
    for (const QPointF& p : FCreation->Points) line << ToPixel(p);
    // The rubber band reaches the cursor only while the mouse is over the widget.
    if (FCreation->RubberBand && underMouse()) line << QPointF(FCursor);
    aPainter.setBrush(Qt::NoBrush);
    // The dashed closing segment needs at least three pixel points, counting the cursor point.
    if (FCreation->Closed && line.size() > 2) {
        aPainter.setPen(QPen(cCreation, 1, Qt::DashLine));
        aPainter.drawLine(line.back(), line.front());
    }
    aPainter.setPen(QPen(cCreation, 2));
    if (!FCreation->Point) aPainter.drawPolyline(line);
    aPainter.setBrush(Qt::white);
    // Each placed point is marked with a white 6 by 6 pixel square centred on it.
    for (const QPointF& p : FCreation->Points) aPainter.drawRect(QRectF(ToPixel(p) - QPointF(3, 3), QSizeF(6, 6)));
}

} // namespace Zemis
