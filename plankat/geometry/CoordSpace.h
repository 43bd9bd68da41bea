#pragma once
// A plane affine transformation composed from elementary steps: the matrix, its inverse, the
// lengths of the unit vectors' images and whether it mirrors.
#include <string>

namespace Plankat {

// Maps (x, y) to (a·x + b·y + e, c·x + d·y + f).
struct TTransformMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static TTransformMatrix Identity() { return {}; }
    static TTransformMatrix Translation(double aX, double aY) { return {1, 0, 0, 1, aX, aY}; }
    static TTransformMatrix Scaling(double aX, double aY) { return {aX, 0, 0, aY, 0, 0}; }
    static TTransformMatrix Rotation(double anAngle);
    // x' = x + aY·y, y' = aX·x + y.
    static TTransformMatrix Shear(double aX, double aY) { return {1, aY, aX, 1, 0, 0}; }

    double Determinant() const { return a * d - b * c; }
    void Apply(double aX, double aY, double& aResultX, double& aResultY) const
    {
        aResultX = a * aX + b * aY + e;
        aResultY = c * aX + d * aY + f;
    }
    // The matrix that maps first by this one, then by aNext.
    TTransformMatrix Then(const TTransformMatrix& aNext) const;
    bool Invert(TTransformMatrix& anInverse) const;
};

class TCoordSpace {
public:
    TCoordSpace() = default;
    void Reset() { *this = TCoordSpace(); }
    // Multiplies a step after the current matrix: the step is applied to a point last.
    void Add(const TTransformMatrix& aStep);
    void SetMatrix(const TTransformMatrix& aMatrix);

    const TTransformMatrix& Matrix() const { return FMatrix; }
    const TTransformMatrix& Inverse() const { return FInverse; }
    double UnitLengthX() const { return FUnitLengthX; }
    double UnitLengthY() const { return FUnitLengthY; }
    bool Mirrored() const { return FMirrored; }

    void Transform(double aX, double aY, double& aResultX, double& aResultY) const { FMatrix.Apply(aX, aY, aResultX, aResultY); }
    void InverseTransform(double aX, double aY, double& aResultX, double& aResultY) const
    {
        FInverse.Apply(aX, aY, aResultX, aResultY);
    }

private:
    void Recalculate();
    TTransformMatrix FMatrix;
    TTransformMatrix FInverse;
    double FUnitLengthX = 1;
    double FUnitLengthY = 1;
    bool FMirrored = false;
};

// The matrix decomposed into rotation, scaling, shear and translation lines ("Rotate Angle=... Rad",
// "Scaling X=... Y=...", "Shear X=... Y=...", "Translate X=... Y=..."), CR LF separated; lines whose
// values are all zero within 1e-12 are left out, "Empty" when none is left. Numbers are in the
// general form with up to 18 significant digits ("1E-7"). False (no text) when the
// first row of the matrix is zero.
bool TryDescribeMatrix(const TTransformMatrix& aMatrix, std::string& aText);

} // namespace Plankat
