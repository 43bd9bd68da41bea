#pragma once
// The map window: the active project view drawn by TMapRenderer in a worker thread into an image
// that the widget blits (shifted and scaled to the current view until a newer drawing is done). A
// drawing runs over a second, read-only connection to the database; a change of the view cancels
// the drawing under way and starts a new one. Drag pans, the wheel zooms about the cursor, a click
// selects the object under it. The world rectangle shown is kept in the host's window state, so
// the host's navigator and this widget agree on it.
//
// In creation mode (StartCreation) clicks add the points of a new object in a style; Enter or a
// double click finishes it, Backspace takes the last point back, Esc cancels.
#include "zemis/app/ZemisHost.h"
#include "zemis/db/ObjectGeometry.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QThread;

namespace Zemis {

struct TViewTransform;

class TMapWidget : public QWidget {
public:
    explicit TMapWidget(std::shared_ptr<TZemisHost> aHost, QWidget* aParent = nullptr);
    ~TMapWidget() override;

    // The world rectangle shown (the whole widget, y up).
    TBounds ViewRect() const;
    // Shows the rectangle fitted into the widget with its proportions kept and centred.
    void ShowRect(const TBounds& aRect);
    // Shows every stored object (the view stays when the database has none).
    void ShowAll();
    // The map is drawn again (in the background, soon).
    void Redraw();
    // Pixels per world unit.
    double Scale() const;
    QPointF ToWorld(QPointF aPixel) const;
    // The topmost object whose bounds meet a few pixels around the point ("" when none).
    std::string ObjectAt(QPoint aPixel) const;

    // Blocks until the map shown is drawn for the current view (a drawing due is started).
    void WaitForDrawing();
    // While held (calls nest), no drawing runs: one under way is cancelled and the map is drawn
    // again after the last release. The window holds drawing while add-ons run, since their style
    // modifiers are called by the drawing thread.
    void HoldDrawing();
    void ReleaseDrawing();
    // The host's modifiers changed: the drawing under way stops (it may be using one that goes
    // away), the drawing thread's copies are replaced, and the map is drawn again.
    void ModifiersChanged();

    // Starts creating an object in the style: its layer, number of points (MinPoints, MaxPoints: 0
    // no limit; the database keeps MaxPoints at least MinPoints) and shape (one point when MaxPoints is 1, a closed area when CreationClosing is 1,
    // a line otherwise; CreationStart 1 shows the edge to the cursor) come from the stored style.
    // aFlags are kept for the host's callers; one shape is created. Throws EZemisHostError for a
    // style that does not exist.
    void StartCreation(const std::string& aStyleId, int aFlags);
    bool Creating() const { return FCreation.has_value(); }
    void CancelCreation();
    // Points placed so far (world coordinates).
    std::vector<QPointF> CreationPoints() const;

    // The cursor moved over the map (world coordinates); the view rectangle changed; a text for the
    // status bar; an object was created and committed (it is then selected).
    std::function<void(double anX, double anY)> CursorMoved;
    std::function<void()> ViewChanged;
    std::function<void(const QString& aText)> Message;
    std::function<void(const std::string& anObjectId)> ObjectCreated;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    struct TDrawing;
    struct TCreation {
        std::string StyleId, LayerId, StyleName;
        int Flags = 0, MinPoints = 1, MaxPoints = 0;
        bool Point = false, Closed = false, RubberBand = false;
        std::vector<QPointF> Points;
    };

    // The top left corner shown and the pixels per world unit.
    void SetView(double anX1, double anY2, double aScale);
    void StartDrawing();
    void FinishDrawing();
    void StopDrawing();
    void DrawSelection(QPainter& aPainter);
    void DrawCreation(QPainter& aPainter);
    // The view of the window state at the widget's size: the same transform the drawing uses.
    TViewTransform Transform() const;
    QPointF ToPixel(QPointF aWorld) const;
    void AddCreationPoint(QPointF aWorld);
    void FinishCreation();
    void Say(const QString& aText);
    QString StyleTitle() const;

    std::shared_ptr<TZemisHost> FHost;
    std::shared_ptr<TZemisHost> FReader; // the drawing thread's host, over its own connection
    // The last finished drawing and the view it was drawn for.
    QImage FCache;
    double FCacheX1 = 0, FCacheY2 = 0, FCacheScale = 0;
    QString FProblem; // why the map could not be drawn
    std::shared_ptr<TDrawing> FDrawing; // under way
    QThread* FThread = nullptr;
    bool FDirty = false;      // the view changed since the drawing under way or shown began
    bool FStartPosted = false;
    int FHolds = 0;
    bool FSized = false;  // the widget has had its first size
    bool FFitAll = true;  // at the first size show every object (no rectangle was asked for)
    bool FDragging = false;
    QPoint FPressAt, FDragOffset, FCursor;
    std::optional<TCreation> FCreation;
};

} // namespace Zemis
