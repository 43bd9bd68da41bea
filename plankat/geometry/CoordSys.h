#pragma once
// A local coordinate frame: an origin and a unit X axis pointing towards a second point; the frame's
// Y axis is the X axis turned by +90 degrees.
#include "plankat/geometry/GeometryTypes.h"

namespace Plankat {

class TCoordSys {
public:
    TCoordSys() = default;
    TCoordSys(TDPoint anOrigin, TDPoint anAxisPoint) { Init(anOrigin, anAxisPoint); }
    // Raises "Invalid params (TCoordSys.Init)" when the two points coincide exactly.
    void Init(TDPoint anOrigin, TDPoint anAxisPoint);

    TDPoint Origin() const { return FOrigin; }
    double AxisCos() const { return FCos; }
    double AxisSin() const { return FSin; }
    TDPoint ToLocal(TDPoint aPoint) const;
    TDPoint ToWorld(TDPoint aPoint) const;

private:
    TDPoint FOrigin;
    double FCos = 1.0;
    double FSin = 0.0;
};

} // namespace Plankat
