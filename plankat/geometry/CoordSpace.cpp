/*
 * Implements the affine matrix operations and keeps a coordinate space's derived values in step
 * with its matrix. Add and SetMatrix both change the matrix and then call Recalculate, which
 * refreshes the inverse, the unit lengths and the mirroring flag, so those getters are current
 * after each change. TryDescribeMatrix splits a matrix into readable rotation, scaling, shear and
 * translation lines.
 */
#include "plankat/geometry/CoordSpace.h"

#include "plankat/support/Numbers.h"

#include <cmath>
#include <cstdio>

namespace Plankat {

TTransformMatrix TTransformMatrix::Rotation(double anAngle)
{
    double cs = std::cos(anAngle), sn = std::sin(anAngle);
    // Maps (1, 0) to (cos, sin), so a positive angle turns the X axis towards the Y axis.
    return {cs, -sn, sn, cs, 0, 0};
}

TTransformMatrix TTransformMatrix::Then(const TTransformMatrix& N) const
{
    const TTransformMatrix& C = *this;
    // The product N·C, so a point passes through this matrix first: C's translation goes through
    // N's linear part before N's own translation is added.
    return {N.a * C.a + N.b * C.c, N.a * C.b + N.b * C.d,
            N.c * C.a + N.d * C.c, N.c * C.b + N.d * C.d,
            N.a * C.e + N.b * C.f + N.e, N.c * C.e + N.d * C.f + N.f};
}

bool TTransformMatrix::Invert(TTransformMatrix& r) const
{
    double det = Determinant();
    // Only an exactly zero determinant is rejected; nearly singular matrices are still inverted.
    if (det == 0)
        return false;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The inverse translation is minus the inverted linear part applied to (e, f).
    r.e = -(r.a * e + r.b * f);
    r.f = -(r.c * e + r.d * f);
    return true;
}

void TCoordSpace::Add(const TTransformMatrix& aStep)
{
    FMatrix = FMatrix.Then(aStep);
    Recalculate();
}

void TCoordSpace::SetMatrix(const TTransformMatrix& aMatrix)
{
    FMatrix = aMatrix;
    // Resetting to identity first means a singular new matrix leaves an identity inverse rather
    // than the old matrix's inverse.
    FInverse = TTransformMatrix();
    Recalculate();
}

void TCoordSpace::Recalculate()
{
    FMatrix.Invert(FInverse); // a singular matrix keeps the previous inverse
    // The length of the image of the unit X vector (a, c); Scaling(2, 3) gives 2 and 3.
    FUnitLengthX = std::hypot(FMatrix.a, FMatrix.c);
    FUnitLengthY = std::hypot(FMatrix.b, FMatrix.d);
    // A negative determinant reverses orientation, as with Scaling(-1, 1).
    FMirrored = FMatrix.Determinant() < 0;
}

namespace {
// The general form with up to 18 significant digits ("1E-7", "1E20").
std::string Number(double v) { return FloatToStr(v, 18); }
bool IsZero(double v) { return std::fabs(v) <= 1e-12; }
} // namespace

bool TryDescribeMatrix(const TTransformMatrix& m, std::string& aText)
{
    double r = std::hypot(m.a, m.b);
    if (r == 0)
        return false;
    double scaleX = r;
    // Scaling(2, 3) traces to r = 2, scaleY = 6 / 2 = 3, no shear and angle 0.
    double scaleY = (m.a * m.d - m.b * m.c) / r;
    double shearX = (m.a * m.c + m.b * m.d) / (r * r);
    double shearY = 0;
    double angle;
    // The branches put the angle in [-π, π); Rotation(3π/4) has a < 0 and b < 0, giving π - π/4 =
    // 3π/4.
    if (m.a >= 0)
        angle = -std::asin(m.b / r);
    else if (m.b >= 0)
        angle = std::asin(m.b / r) - M_PI;
    else
        angle = M_PI + std::asin(m.b / r);
    std::string text;
    auto line = [&text](const std::string& aLine) { text += (text.empty() ? "" : "\r\n") + aLine; };
    if (!IsZero(angle))
        line("Rotate Angle=" + Number(angle) + " Rad");
    if (!IsZero(scaleX) || !IsZero(scaleY))
        line("Scaling X=" + Number(scaleX) + " Y=" + Number(scaleY));
    if (!IsZero(shearX) || !IsZero(shearY))
        line("Shear X=" + Number(shearX) + " Y=" + Number(shearY));
    if (!IsZero(m.e) || !IsZero(m.f))
        line("Translate X=" + Number(m.e) + " Y=" + Number(m.f));
    // The identity still yields a scaling line, so "Empty" needs both scales within 1e-12.
    aText = text.empty() ? "Empty" : text;
    return true;
}

} // namespace Plankat
