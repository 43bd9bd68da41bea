/*
 * Tests the conversion of contours to and from the host's contour interface. Two in-memory fakes
 * stand in for a host contour and its parts. Their index checks throw the host error type, and a
 * flag makes part insertion fail, which shows that host errors reach the caller. The fixture
 * builds a fresh database with one map, layer and style, writes the shapes of new objects, commits
 * them, reopens the file and reads the contour back, so each round trip goes through storage.
 */
#include "Shapes.h"

#include "plankat/geometry/ContourArcInterpolation.h"
#include "plankat/geometry/ZemisContours.h"
#include "plankat/host/ZemisAPI.h"
#include "zemis/app/ZemisHost.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Plankat;
using namespace Plankat::Test;

namespace {

// A host contour in memory that can be told to refuse new parts, as a read-only host object would.
class TFakePart : public IZemisContourPart {
public:
    std::vector<TDVertex> V;
    bool FClosed = false;
    int Calls = 0;
    // Throws the host error type for any index outside [0, aLimit).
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
        // -1 means append, so the check allows the position just past the last vertex.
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
        // With FailOnInsert set, every request for a new part throws before anything is added.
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

TEST(ZemisContours, HostErrorsPassThrough)
{
    TContour source = MakeContour({Square(0, 0, 10, 10)});
    TFakeContour host;
    host.FailOnInsert = true;
    // The conversion does not catch the host error; it reaches the caller unchanged.
    EXPECT_THROW(ContourToZemisContour(source, host), EZemisHostError);
}

// The conversions against the embedded host database: written to a map object's shape, committed,
// read back after reopening the file.
class ZemisContoursDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = FreshTestFolder("plankat-geometry");
        FPath = (FDir / "contours.zdb").string();
        Host = Zemis::TZemisHost::Create(FPath);
        // Map, layer and style are committed with Update, and the layer and style ids are kept for
        // adding objects later.
        auto map = Db()->Areas()->Item(0)->Maps()->AddVectorMap();
        map->SetName("Map");
        map->Update();
        auto layer = map->Layers()->Add();
        layer->SetName("Layer");
        layer->Update();
        FLayer = layer->ID();
        auto style = layer->Styles()->Add();
        style->SetName("Style");
        style->Update();
        FStyle = style->ID();
    }
    void TearDown() override
    {
        // The host is released before the folder is removed, so the database file is no longer
        // held open.
        Host.reset();
        std::filesystem::remove_all(FDir);
    }
    ZPtr<IZemisDb> Db() { return Host->Application()->ActiveDb(); }
    void Reopen()
    {
        // Dropping the host before reopening the same file makes later reads come from what was
        // stored.
        Host.reset();
        Host = Zemis::TZemisHost::Open(FPath);
    }
    // A new object with one shape; gives the object's id.
    std::string AddObject(ZPtr<IZemisContour>& aContour)
    {
        auto obj = Db()->MapObjects()->AddObject(FLayer);
        // Inserting at -1 appends the shape; its contour goes back to the caller through aContour.
        aContour = obj->Shapes()->Insert(-1, FStyle)->Contour();
        return obj->ID();
    }
    ZPtr<IZemisContour> StoredContour(const std::string& anId)
    {
        return Db()->MapObjects()->GetObject(anId)->Shapes()->Item(0)->Contour();
    }

    std::filesystem::path FDir;
    std::string FPath, FLayer, FStyle;
    std::shared_ptr<Zemis::TZemisHost> Host;
};

TEST_F(ZemisContoursDb, WriteAndReadBackKeepEverything)
{
    // Large map coordinates, a circle of arcs, an open part with unusual bulge values and an open
    // part with a single vertex check that every value comes back exactly.
    TContour source = MakeContour({Square(7.5e6, 5.4e6, 7.5e6 + 10, 5.4e6 + 10), Circle(5, 5, 2),
                                   MakePart({{1.5, -2.25, 0.3}, {1.0 / 3, 1e10, -0.75}, {9, 9, 1e-300}}, false),
                                   MakePart({{4, 4, 0.5}}, false)});
    ZPtr<IZemisContour> host;
    std::string id = AddObject(host);
    // A stale part with one vertex is written first, so the conversion must remove it.
    auto stale = host->Insert(-1);
    stale->InsertVertex(-1, 99, 99, 0);
    ContourToZemisContour(source, *host); // replaces what was there
    Db()->MapObjects()->UpdateChanges();
    Reopen();

    TContour back;
    back.Add(Square(1, 1, 2, 2)); // cleared first
    ZemisContourToContour(*StoredContour(id), back);
    EXPECT_TRUE(back.IsSame(source));
    EXPECT_EQ(back.Items(0).Capacity(), 4); // pre-sized from the host count
    EXPECT_FALSE(back.Items(2).Closed());
    EXPECT_EQ(back.Items(2).Vertex(1), (TDVertex{1.0 / 3, 1e10, -0.75}));
}

TEST_F(ZemisContoursDb, BuildZemisContourReplacesArcsInTheHostContour)
{
    ZPtr<IZemisContour> host;
    std::string id = AddObject(host);
    ContourToZemisContour(MakeContour({Circle(0, 0, 1), Square(5, 5, 6, 6)}), *host);
    // Arcs are replaced by straight segments, and the circle made of two half arcs comes back with
    // 50 vertices.
    TContourArcInterpolation::BuildZemisContour(*host, 50);
    Db()->MapObjects()->UpdateChanges();
    Reopen();
    TContour back;
    ZemisContourToContour(*StoredContour(id), back);
    ASSERT_EQ(back.Count(), 2);
    const TContourPart& circle = back.Items(0);
    ASSERT_EQ(circle.VertexCount(), 50);
    EXPECT_TRUE(circle.Closed());
    for (const TDVertex& v : circle.Vertexes()) {
        // Each vertex is straight and lies on the unit circle to within 1e-12.
        EXPECT_EQ(v.Convexity, 0);
        EXPECT_NEAR(std::hypot(v.X, v.Y), 1, 1e-12);
    }
    // The square had no arcs and comes back unchanged.
    EXPECT_TRUE(back.Items(1).IsSame(*Square(5, 5, 6, 6)));
}
