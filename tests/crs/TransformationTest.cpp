// Contour gathering, the contour transformer's domain checks, and the export/import transformations.
#include "ShiftProvider.h"
#include "TestHelpers.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/host/ZemisAPI.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Plankat;

namespace {

// A description captioned with its format and parameters.
TCoordinateReferenceDef Captioned(const std::string& aFormat, const std::string& aParameters, bool aSwitchXY = false)
{
    // Unlike Def in TestHelpers, this also sets a caption, e.g. "EPSG 4326".
    TCoordinateReferenceDef def;
    def.Caption = aFormat + " " + aParameters;
    def.Format = aFormat;
    def.Parameters = aParameters;
    def.SwitchXY = aSwitchXY;
    return def;
}

// A host contour that records what the module writes into it.
struct TRecordedPart : IZemisContourPart {
    // The vertices are kept in order, and a contour written by the module can be read back from
    // here after the call.
    std::vector<TDVertex> Vertexes;
    bool FClosed = false;
    int VertexCount() override { return int(Vertexes.size()); }
    // The comma operator writes all three outputs in one statement: X, Y and Convexity of vertex
    // i.
    void GetVertex(int i, double& x, double& y, double& k) override { x = Vertexes[size_t(i)].X, y = Vertexes[size_t(i)].Y, k = Vertexes[size_t(i)].Convexity; }
    void SetVertex(int i, double x, double y, double k) override { Vertexes[size_t(i)] = {x, y, k}; }
    void InsertVertex(int i, double x, double y, double k) override
    {
        // The module is expected to append vertices only, with -1 as the index. Any other index
        // fails the test.
        EXPECT_EQ(i, -1);
        Vertexes.push_back({x, y, k});
    }
    void DeleteVertex(int i) override { Vertexes.erase(Vertexes.begin() + i); }
    void Clear() override { Vertexes.clear(); }
    bool Closed() override { return FClosed; }
    void SetClosed(bool v) override { FClosed = v; }
    bool IsHole() override { return false; }
    // Reports no bounds for the part.
    bool GetBounds(double&, double&, double&, double&) override { return false; }
};

struct TRecordedContour : IZemisContour {
    // Parts are held by shared_ptr, so the part returned by Item or Insert is the same object the
    // test inspects afterwards.
    std::vector<std::shared_ptr<TRecordedPart>> Parts;
    int Count() override { return int(Parts.size()); }
    ZPtr<IZemisContourPart> Item(int i) override { return Parts[size_t(i)]; }
    ZPtr<IZemisContourPart> Insert(int i) override
    {
        // Parts too are expected to be appended only.
        EXPECT_EQ(i, -1);
        Parts.push_back(std::make_shared<TRecordedPart>());
        return Parts.back();
    }
    void Delete(int i) override { Parts.erase(Parts.begin() + i); }
    void Clear() override { Parts.clear(); }
    bool GetBounds(double&, double&, double&, double&) override { return false; }
};

} // namespace

TEST(ContourPoints, GatheringArcsAndRebuilding)
{
    TContour contour;
    auto single = contour.Add();
    single->AddVertex(5, 5);
    auto lens = contour.Add();
    lens->AddVertex(0, 0, 0.5); // the closing edge is an arc too
    lens->AddVertex(10, 0, 0.5);
    lens->SetClosed(true);
    auto line = contour.Add();
    line->AddVertex(0, 0);
    line->AddVertex(1, 0, 1e-12); // straight within tolerance
    line->AddVertex(2, 0, -1);

    TContourCoordinateSystemPoints points;
    points.LoadFromContour(contour);
    // Offsets mark where each part's points start. The single vertex is at 0. The lens is at 1
    // with four points: two vertices plus one arc middle per edge, the closing edge included. The
    // line is at 5 with three vertices plus one middle for the k = -1 edge, and 9 is the end.
    EXPECT_EQ(points.FOffsets, (std::vector<int>{0, 1, 5, 9}));
    EXPECT_EQ(points.FCloseds, (std::vector<bool>{false, true, false}));
    // The flags mark the inserted arc middles. A vertex's convexity belongs to the edge that ends
    // at it, so the middle for vertex 2 of the line sits at index 7, between (1,0) and (2,0).
    EXPECT_EQ(points.FArcPoints, (std::vector<bool>{false, false, true, false, true, false, false, true, false}));
    // The middle of the arc from (0,0) to (10,0) with k = 0.5 lies below the chord (counter-clockwise).
    EXPECT_NEAR(points.Points[2].X, 5, 1e-9);
    // The arc's height is k × half the chord = 0.5 × 5 = 2.5, so the middle is (5, -2.5).
    EXPECT_NEAR(points.Points[2].Y, -2.5, 1e-9);

    TContour rebuilt;
    points.ToContour(rebuilt);
    ASSERT_EQ(rebuilt.Count(), 3);
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(rebuilt.Items(p).VertexCount(), contour.Items(p).VertexCount()) << p;
        EXPECT_EQ(rebuilt.Items(p).Closed(), contour.Items(p).Closed());
    }
    // ToContour turns each arc middle back into a convexity and drops the middle point.
    EXPECT_NEAR(rebuilt.Items(1).Convexity(1), 0.5, 1e-12);
    EXPECT_NEAR(rebuilt.Items(1).Convexity(0), 0.5, 1e-12) << "the closing edge's arc";
    EXPECT_NEAR(rebuilt.Items(2).Convexity(2), -1, 1e-12);
    // A convexity of 1e-12 is treated as straight, so no middle was added and it comes back as
    // exactly 0.
    EXPECT_EQ(rebuilt.Items(2).Convexity(1), 0);

    // Reloading with the exchange flag stores each point as (Y, X): the arc middle (5, -2.5)
    // becomes (-2.5, 5).
    points.LoadFromContour(contour, true);
    EXPECT_EQ(points.Points[1].X, 0);
    EXPECT_NEAR(points.Points[2].X, -2.5, 1e-9) << "the exchange flag stores Y first";
}

TEST(ContourTransformer, SameSystemsNeedNothing)
{
    TCoordinateSystemCatalog catalog;
    catalog.Initialize();
    TContourTransformer transformer(dmExcept, dmExcept);
    // The parameters are compared after trimming, so " 4326 " and "4326" are the same system and
    // nothing needs transforming.
    transformer.Initialize(catalog, Captioned("EPSG", " 4326 "), Captioned("EPSG", "4326"));
    EXPECT_FALSE(transformer.NeedTransform());
    TDPoint p{1, 2};
    EXPECT_TRUE(transformer.TryTransform(p).Succeeded());
    EXPECT_EQ(p.X, 1);

    // Only the axes differ: an exchange, even without any provider for the format.
    transformer.Initialize(catalog, Captioned("EPSG", "4326"), Captioned("EPSG", "4326", true));
    EXPECT_TRUE(transformer.NeedTransform());
    EXPECT_TRUE(transformer.TryTransform(p).Succeeded());
    // An axis exchange alone swaps (1, 2) into (2, 1).
    EXPECT_EQ(p.X, 2);
    TDRect r = TDRect::FromCoords(1, 2, 3, 5);
    EXPECT_TRUE(transformer.TryTransform(r).Succeeded());
    // The rectangle (1,2)-(3,5) is exchanged into (2,1)-(5,3).
    EXPECT_EQ(r.X1, 2);
    EXPECT_EQ(r.Y2, 3);

    // Format names differing in case are different systems, and this one has no provider.
    EXPECT_THROW(transformer.Initialize(catalog, Captioned("EPSG", "4326"), Captioned("epsg", "4326")), ECoordinateSystemTransformerError);
    // After the failed Initialize no transformation is left.
    EXPECT_FALSE(transformer.Transformation());
}

TEST(ContourTransformer, DomainChecks)
{
    TCoordinateSystemCatalog catalog;
    catalog.Initialize();
    TCoordinateReferenceDef source = Captioned("F", "1");
    // The area is X 0..10 and Y 0..100 in the source, as the checks at the end of this test
    // confirm.
    source.TryParseBbox("0 0 10 100");
    source.SwitchXY = false;
    TCoordinateReferenceDef target = source;
    target.SwitchXY = true; // an axis exchange; the target's area is then read exchanged

    TContour inside;
    auto part = inside.Add();
    part->AddVertex(1, 20);
    part->AddVertex(10, 100);
    TContour outside;
    // (11, 5) lies outside the source X range 0..10.
    outside.Add()->AddVertex(11, 5);

    // The source-domain mode decides the outcome. Ignore transforms and succeeds, Warn transforms
    // but warns, and Except reports an error and leaves the contour unchanged.
    for (auto [mode, state] : {std::pair{dmIgnore, frsSuccess}, {dmWarn, frsWarning}, {dmExcept, frsError}}) {
        TContourTransformer transformer(mode, dmIgnore);
        transformer.Initialize(catalog, source, target);
        TContour c = outside;
        TFunctionResult r = transformer.TryTransform(c);
        EXPECT_EQ(r.State, state);
        if (state != frsSuccess) {
            EXPECT_EQ(r.Message, "Исходный контур выходит за границы области определения");
        }
        // A transformed (11, 5) is exchanged to (5, 11), so X is 5 unless the error kept it at 11.
        EXPECT_EQ(c.Items(0).Point(0).X, state == frsError ? 11 : 5) << "an error leaves the contour unchanged";
    }
    // Now the source side is ignored and the target-side check raises errors.
    TContourTransformer transformer(dmIgnore, dmExcept);
    transformer.Initialize(catalog, source, target);
    TContour c = inside;
    EXPECT_TRUE(transformer.TryTransform(c).Succeeded()) << "(20, 1) and (100, 10) lie in the exchanged area";
    EXPECT_EQ(c.Items(0).Point(1).X, 100);
    c = outside;
    // (11, 5) becomes (5, 11), outside the exchanged area of X 0..100 and Y 0..10, so the target
    // check fails.
    TFunctionResult r = transformer.TryTransform(c);
    EXPECT_EQ(r.Message, "Трансформированный контур выходит за границы области определения");

    EXPECT_TRUE(transformer.BoundsIsCorrectInSourceCs(TDRect::FromCoords(0, 0, 10, 100)));
    EXPECT_FALSE(transformer.BoundsIsCorrectInSourceCs(TDRect::FromCoords(0, 0, 10, 101)));
    // An empty rectangle is accepted.
    EXPECT_TRUE(transformer.BoundsIsCorrectInSourceCs(TDRect()));
}

TEST(FunctionResult, MergeKeepsTheWorstState)
{
    // Merge keeps the worse state; between equal states the newer message wins. Trace: w1 stays
    // after a success, w2 replaces w1, e replaces w2, and w3 is then ignored.
    TFunctionResult r = TFunctionResult::Warning("w1");
    r.Merge(TFunctionResult::Success());
    EXPECT_EQ(r.State, frsWarning);
    EXPECT_EQ(r.Message, "w1");
    r.Merge(TFunctionResult::Warning("w2"));
    EXPECT_EQ(r.Message, "w2");
    r.Merge(TFunctionResult::Error("e"));
    EXPECT_FALSE(r.Succeeded());
    r.Merge(TFunctionResult::Warning("w3"));
    EXPECT_EQ(r.State, frsError);
    EXPECT_EQ(r.Message, "e");
}

TEST(ImpExpTransformation, AffineRectangleOfARotatedSquare)
{
    TCoordSpace space;
    space.Add(TTransformMatrix::Rotation(M_PI / 4));
    TImpExpTransformation transformation;
    transformation.Initialize(space, nullptr);
    TDRect r = TDRect::FromCoords(0, 0, 1, 1);
    // All four corners are rotated by 45° and their bounds taken. (1,0) goes to (0.707, 0.707),
    // (0,1) to (-0.707, 0.707) and (1,1) to (0, 1.414).
    transformation.Transform(r);
    EXPECT_NEAR(r.X1, -0.70710678, 1e-8);
    EXPECT_NEAR(r.Y1, 0, 1e-12);
    EXPECT_NEAR(r.X2, 0.70710678, 1e-8);
    EXPECT_NEAR(r.Y2, 1.41421356, 1e-8);
    double x, y;
    // (cos 45°, sin 45°) = (0.7071, 0.7071).
    transformation.Transform(1, 0, x, y);
    EXPECT_NEAR(x, 0.70710678, 1e-8);

    // With a transformer the matrix is not used; a failed point passes unchanged.
    TCoordinateSystemCatalog catalog;
    catalog.Initialize();
    // EnsureTransformer creates a transformer when there is none, whose source-domain mode
    // defaults to dmWarn. Here it only exchanges axes.
    transformation.EnsureTransformer().Initialize(catalog, Captioned("F", "1"), Captioned("F", "1", true));
    TDPoint p{1, 2};
    transformation.Transform(p);
    // (1, 2) becomes (2, 1) by the exchange; the rotation would have given other values.
    EXPECT_EQ(p.X, 2);
    EXPECT_EQ(transformation.Transformer()->SourceDomainMode(), dmWarn);
}

TEST(CommonTransformation, KeepsTheLastErrorAndFillsHostContours)
{
    TCommonTransformation transformation;
    EXPECT_FALSE(transformation.HasErrors());
    TCoordSpace space;
    space.Add(TTransformMatrix::Translation(100, 0));
    transformation.Initialize(space, nullptr);

    TContour contour;
    auto part = contour.Add();
    part->AddVertex(1, 2);
    part->AddVertex(3, 4, 0.5);
    part->SetClosed(true);
    TRecordedContour host;
    // The host contour starts with a stray part holding (9, 9), to show that filling it replaces
    // what was there.
    host.Insert(-1)->InsertVertex(-1, 9, 9, 0);
    // With true the translated point is also exchanged: (1, 2) becomes (101, 2) and is written as
    // (2, 101).
    transformation.GeometryContourToZemisContour(contour, host, true);
    ASSERT_EQ(host.Parts.size(), 1u);
    EXPECT_TRUE(host.Parts[0]->FClosed);
    ASSERT_EQ(host.Parts[0]->Vertexes.size(), 2u);
    EXPECT_EQ(host.Parts[0]->Vertexes[0], (TDVertex{2, 101, 0}));
    EXPECT_EQ(host.Parts[0]->Vertexes[1], (TDVertex{4, 103, 0.5})) << "convexity passes unchanged";

    // Through a transformer: a point that cannot be transformed passes unchanged and its message is
    // kept; later good points are transformed and the last error stays until the next failure.
    TCoordinateSystemCatalog catalog({std::make_shared<ShiftTest::TShiftProvider>()});
    catalog.Initialize();
    auto transformer = std::make_shared<TContourTransformer>(dmWarn, dmWarn);
    // From offset 5 to offset 0, X gains 5.
    transformer->Initialize(catalog, ShiftTest::Shift("5 0"), ShiftTest::Shift("0 0"));
    transformation.Initialize(space, transformer);
    TDPoint good{1, 2};
    transformation.Transform(good);
    // The matrix alone would have given (101, 2).
    EXPECT_EQ(good, (TDPoint{6, 2})) << "the transformer, not the matrix";
    EXPECT_FALSE(transformation.HasErrors());
    TDPoint far{-2e6, 7};
    transformation.Transform(far);
    // (-2e6, 7) fails with "too far", and Transform leaves it as it was instead of throwing.
    EXPECT_EQ(far, (TDPoint{-2e6, 7}));
    ASSERT_TRUE(transformation.HasErrors());
    EXPECT_NE(transformation.LastError().find("too far"), std::string::npos) << transformation.LastError();
    good = {1, 2};
    transformation.Transform(good);
    EXPECT_EQ(good, (TDPoint{6, 2}));
    // A later success does not clear the kept error.
    EXPECT_NE(transformation.LastError().find("too far"), std::string::npos);
}
