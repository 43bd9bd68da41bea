#pragma once
// The one map-to-pixel transform of the host: the renderer, the map window and anything that turns
// world coordinates into image pixels or back use it, so a point clicked is the point drawn.
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace Zemis {

// World to image: x grows to the right, y upwards; Scale pixels per world unit.
struct TViewTransform {
    double Scale = 1, OriginX = 0, OriginY = 0; // world point shown at the image's top left corner

    // The world rectangle fitted into an image of aWidth x aHeight pixels and centred in it; a
    // rectangle without width or height is fitted by its other side, a point at one unit a pixel.
    static TViewTransform Fitted(double anX1, double anY1, double anX2, double anY2, double aWidth, double aHeight)
    {
        double rw = anX2 - anX1, rh = anY2 - anY1;
        if (!(rw > 0) && !(rh > 0)) rw = rh = 1;
        TViewTransform t;
        t.Scale = std::min(rw > 0 ? aWidth / rw : HUGE_VAL, rh > 0 ? aHeight / rh : HUGE_VAL);
        t.OriginX = (anX1 + anX2) / 2 - aWidth / 2 / t.Scale;
        t.OriginY = (anY1 + anY2) / 2 + aHeight / 2 / t.Scale;
        return t;
    }

    QPointF ToImage(double anX, double anY) const { return {(anX - OriginX) * Scale, (OriginY - anY) * Scale}; }
    QPointF ToImage(QPointF aWorld) const { return ToImage(aWorld.x(), aWorld.y()); }
    QPointF ToWorld(QPointF aPixel) const { return {OriginX + aPixel.x() / Scale, OriginY - aPixel.y() / Scale}; }
    // The world edges an image of aWidth x aHeight pixels shows.
    double RightEdge(double aWidth) const { return OriginX + aWidth / Scale; }
    double BottomEdge(double aHeight) const { return OriginY - aHeight / Scale; }

    // Pixels for a size given in millimetres of paper: fixed on screen (96 dots per inch) when
    // aViewScale is 0, else as at the map scale 1 : (1 / aViewScale), so it follows zooming.
    double PaperToPixels(double aMillimetres, double aViewScale) const;
};

} // namespace Zemis
