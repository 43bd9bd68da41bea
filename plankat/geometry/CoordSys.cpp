/*
 * Builds a rotation-only local frame from an origin and a direction point, stores the axis as
 * cosine and sine, and converts points between world and local coordinates.
 */
#include "plankat/geometry/CoordSys.h"

namespace Plankat {

void TCoordSys::Init(TDPoint anOrigin, TDPoint anAxisPoint)
{
    double dx = anAxisPoint.X - anOrigin.X, dy = anAxisPoint.Y - anOrigin.Y;
    if (dx == 0 && dy == 0) throw EGeometryError("Invalid params (TCoordSys.Init)");
    // Scaling both differences by one factor leaves FCos and FSin unchanged.
    if (std::hypot(dx, dy) < 0.01) {
        // Very close points: scale the differences up before normalising.
        dx *= 1e8;
        dy *= 1e8;
    }
    double len = std::hypot(dx, dy);
    FOrigin = anOrigin;
    FCos = dx / len;
    FSin = dy / len;
}

TDPoint TCoordSys::ToLocal(TDPoint aPoint) const
{
    double dx = aPoint.X - FOrigin.X, dy = aPoint.Y - FOrigin.Y;
    // With axis (0, 1), world offset (0, 2) gives local (2, 0); ToWorld reverses this.
    return {dx * FCos + dy * FSin, -dx * FSin + dy * FCos};
}

TDPoint TCoordSys::ToWorld(TDPoint aPoint) const
{
    return {FOrigin.X + aPoint.X * FCos - aPoint.Y * FSin, FOrigin.Y + aPoint.X * FSin + aPoint.Y * FCos};
}

} // namespace Plankat
