#include "Shapes.h"

#include "plankat/geometry/ContourArcInterpolation.h"
#include "plankat/geometry/ZemisContours.h"
#include "plankat/host/ZemisAPI.h"

#include <gtest/gtest.h>

using namespace Plankat;
using namespace Plankat::Test;

namespace {

// A host contour kept in memory, strict about indices as the host is.
class TFakePart : public IZemisContourPart {
public:
    std::vector<TDVertex> V;
    bool FClosed = false;
    int Calls = 0;
    void Check(int i, int aLimit)
    {
        if (i < 0 || i >= aLimit) throw EZemisHostError("index out of range");
    }
    int VertexCount() override { return int(V.size()); }
    void GetVertex(int i, double& x, double& y, double& k) override
    {
        Check(i, VertexCount());
        x = V[size_t(i)].X, y = V[size_t(i)].Y, k = V[size_t(i)].Convexity;
    }
    void SetVertex(int i, double x, double y, double k) override
    {
        Check(i, VertexCount());
        V[size_t(i)] = {x, y, k};
    }
    void InsertVertex(int i, double x, double y, double k) override
    {
        ++Calls;
        if (i == -1) i = VertexCount();
        Check(i, VertexCount() + 1);
        V.insert(V.begin() + i, TDVertex{x, y, k});
    }
    void DeleteVertex(int i) override
    {
        Check(i, VertexCount());
        V.erase(V.begin() + i);
    }
    void Clear() override { V.clear(); }
    bool Closed() override { return FClosed; }
    void SetClosed(bool aValue) override { FClosed = aValue; }
    bool IsHole() override { return false; }
    bool GetBounds(double&, double&, double&, double&) override { return false; }
};

class TFakeContour : public IZemisContour {
public:
    std::vector<std::shared_ptr<TFakePart>> Parts;
    bool FailOnInsert = false;
    int Count() override { return int(Parts.size()); }
    ZPtr<IZemisContourPart> Item(int i) override
    {
        if (i < 0 || i >= Count()) throw EZemisHostError("index out of range");
        return Parts[size_t(i)];
    }
    ZPtr<IZemisContourPart> Insert(int i) override
    {
        if (FailOnInsert) throw EZemisHostError("read-only object");
        auto p = std::make_shared<TFakePart>();
        if (i == -1) i = Count();
        Parts.insert(Parts.begin() + i, p);
        return p;
    }
    void Delete(int i) override { Parts.erase(Parts.begin() + i); }
    void Clear() override { Parts.clear(); }
    bool GetBounds(double&, double&, double&, double&) override { return false; }
};

} // namespace

TEST(ZemisContours, WriteAndReadBackKeepEverything)
{
    TContour source = MakeContour({Square(0, 0, 10, 10), Circle(5, 5, 2),
                                   MakePart({{1.5, -2.25, 0.3}, {7.125, 3, -0.75}, {9, 9, 0}}, false),
                                   std::make_shared<TContourPart>()});
    TFakeContour host;
    host.Insert(-1)->InsertVertex(-1, 99, 99, 0); // stale content is replaced
    ContourToZemisContour(source, host);
    ASSERT_EQ(host.Count(), 4);
    EXPECT_TRUE(host.Parts[0]->FClosed);
    EXPECT_FALSE(host.Parts[2]->FClosed);
    EXPECT_EQ(host.Parts[1]->V[0].Convexity, 1);

    TContour back;
    back.Add(Square(1, 1, 2, 2)); // cleared first
    ZemisContourToContour(host, back);
    EXPECT_TRUE(back.IsSame(source));
    EXPECT_EQ(back.Items(0).Capacity(), 4); // pre-sized from the host count
}

TEST(ZemisContours, HostErrorsPassThrough)
{
    TContour source = MakeContour({Square(0, 0, 10, 10)});
    TFakeContour host;
    host.FailOnInsert = true;
    EXPECT_THROW(ContourToZemisContour(source, host), EZemisHostError);
}

TEST(ZemisContours, BuildZemisContourReplacesArcsInTheHostContour)
{
    TFakeContour host;
    ContourToZemisContour(MakeContour({Circle(0, 0, 1), Square(5, 5, 6, 6)}), host);
    TContourArcInterpolation::BuildZemisContour(host, 50);
    ASSERT_EQ(host.Count(), 2);
    ASSERT_EQ(host.Parts[0]->V.size(), 50u);
    for (const TDVertex& v : host.Parts[0]->V) {
        EXPECT_EQ(v.Convexity, 0);
        EXPECT_NEAR(std::hypot(v.X, v.Y), 1, 1e-12);
    }
    EXPECT_TRUE(host.Parts[0]->FClosed);
    EXPECT_EQ(host.Parts[1]->V.size(), 4u);
}
