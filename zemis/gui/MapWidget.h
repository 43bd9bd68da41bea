#pragma once
// The map window: the active project view drawn by TMapRenderer into a cached image that is
// redrawn once per change of the view and only blitted on paint. Drag pans (the cached image is
// shifted while dragging), the wheel zooms about the cursor, a click selects the object under it.
// The world rectangle shown is kept in the host's window state, so the host's navigator and this
// widget agree on it.
#include "zemis/app/ZemisHost.h"
#include "zemis/db/ObjectGeometry.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zemis {

class TMapWidget : public QWidget {
public:
    explicit TMapWidget(std::shared_ptr<TZemisHost> aHost, QWidget* aParent = nullptr);

    // The world rectangle shown (the whole widget, y up).
    TBounds ViewRect() const;
    // Shows the rectangle fitted into the widget with its proportions kept and centred.
    void ShowRect(const TBounds& aRect);
    // Shows every stored object (the view stays when the database has none).
    void ShowAll();
    // Drops the cached drawing; the next paint draws the map again.
    void Redraw();
    // Pixels per world unit.
    double Scale() const;
    QPointF ToWorld(QPointF aPixel) const;
    // The topmost object whose bounds meet a few pixels around the point ("" when none).
    std::string ObjectAt(QPoint aPixel) const;

    // The cursor moved over the map (world coordinates); the view rectangle changed.
    std::function<void(double anX, double anY)> CursorMoved;
    std::function<void()> ViewChanged;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    // The top left corner shown and the pixels per world unit.
    void SetView(double anX1, double anY2, double aScale);
    void DrawCache();
    void DrawSelection(QPainter& aPainter);

    std::shared_ptr<TZemisHost> FHost;
    QImage FCache;
    bool FCacheValid = false;
    QString FProblem; // why the map could not be drawn
    bool FSized = false;  // the widget has had its first size
    bool FFitAll = true;  // at the first size show every object (no rectangle was asked for)
    bool FDragging = false;
    QPoint FPressAt, FDragOffset;
};

} // namespace Zemis
