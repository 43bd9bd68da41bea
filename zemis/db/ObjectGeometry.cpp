/*
 * Works out the bounds of shapes whose edges may be circular arcs, decides which closed parts are
 * holes by how deeply they nest, and converts shape lists to and from a flat binary form in native
 * byte order. The form is a shape count, then per shape a style length and bytes and a part count,
 * then per part a flags byte, a vertex count and the raw TVertex bytes. DecodeShapes builds
 * objects from it, while CheckShapes, StoredShapeCount, StoredShape and StoredPart walk the same
 * layout in place and return views into the caller's buffer, so that buffer must outlive what they
 * return. EncodeShapes recomputes hole flags first for any shape whose HolesValid is false.
 */
#include "zemis/db/ObjectGeometry.h"

#include "plankat/host/ZemisAPI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zemis {

// The first point sets both corners; every later point can only widen the box.
void TBounds::Add(double anX, double anY)
{
    if (Empty) {
        X1 = X2 = anX;
        Y1 = Y2 = anY;
        Empty = false;
        return;
    }
    X1 = std::min(X1, anX);
    X2 = std::max(X2, anX);
    Y1 = std::min(Y1, anY);
    Y2 = std::max(Y2, anY);
}

// Adding the other box's two corners is enough, because a box covering both corners covers the
// whole box. An empty box changes nothing.
void TBounds::Add(const TBounds& aOther)
{
    if (aOther.Empty) return;
    Add(aOther.X1, aOther.Y1);
    Add(aOther.X2, aOther.Y2);
}

bool ArcOf(const TVertex& a, const TVertex& b, double c, TArc& anArc)
{
    double dx = b.X - a.X, dy = b.Y - a.Y;
    double chord = std::hypot(dx, dy);
    // A zero-length chord, or a convexity near zero, means a straight edge with no circle. A
    // non-finite convexity is rejected too.
    if (chord == 0 || std::fabs(c) < 1e-12 || !std::isfinite(c)) return false;
    // Convexity is tan(sweep/4), so the magnitude of the sweep stays below a full turn. For
    // example, c = 1 gives a sweep of pi, a half circle.
    double sweep = 4 * std::atan(c);
    // The chord of a circular arc equals 2R·sin(|sweep|/2). For example, a chord of 2 with c = 1
    // gives sin(pi/2) = 1, so R = 1.
    double radius = chord / (2 * std::sin(std::fabs(sweep) / 2));
    // Centre lies on the chord's perpendicular bisector.
    double mx = (a.X + b.X) / 2, my = (a.Y + b.Y) / 2;
    // This is the distance from the chord's midpoint to the centre. The max keeps rounding from
    // producing a tiny negative under the root when the arc is a half circle and h is 0.
    double h = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4));
    // Unit normal pointing to the left of the direction a→b.
    double nx = -dy / chord, ny = dx / chord;
    // A counter-clockwise arc shorter than a half turn has its centre to the left of the chord,
    // and either a clockwise sweep or a sweep longer than a half turn moves it to the right. For
    // example, a = (1,0), b = (0,1) with sweep pi/2 puts the centre at the origin, on the left.
    double side = ((c > 0) == (std::fabs(sweep) < M_PI)) ? 1 : -1;
    anArc.CX = mx + side * h * nx;
    anArc.CY = my + side * h * ny;
    anArc.Radius = radius;
    // The start angle is measured from the centre just found, so ArcPoint(arc, Start) gives back
    // a.
    anArc.Start = std::atan2(a.Y - anArc.CY, a.X - anArc.CX);
    anArc.Sweep = sweep;
    return true;
}

TArcTurns ArcTurns(const TArc& anArc)
{
    TArcTurns r;
    if (anArc.Sweep == 0 || !std::isfinite(anArc.Start)) return r;
    const double quarter = M_PI / 2;
    // The multiples of a quarter turn after the start, going the arc's way; a sweep is less than a
    // full turn, so at most four of them lie inside it.
    double step = anArc.Sweep > 0 ? 1 : -1;
    // k is the first multiple of a quarter turn strictly past Start in the sweep direction, so a
    // start lying exactly on an axis is skipped as vertex a. For example, Start 0.1 and Sweep 2
    // give k = 1, an angle of about 1.571 and a fraction of about 0.735. Then k = 2 gives a
    // fraction of about 1.52, which stops the loop.
    double k = anArc.Sweep > 0 ? std::floor(anArc.Start / quarter) + 1 : std::ceil(anArc.Start / quarter) - 1;
    // Five tries bound the walk, and Count < 4 keeps it within the fixed Turns array.
    for (int i = 0; i < 5 && r.Count < 4; ++i, k += step) {
        double angle = k * quarter;
        double fraction = (angle - anArc.Start) / anArc.Sweep;
        // A turn at an end is that end's vertex.
        if (fraction >= 1 - 1e-9) break;
        // Fractions within 1e-9 of zero are left out, since those points are vertex a itself.
        if (fraction > 1e-9) r.Turns[r.Count++] = {fraction, angle};
    }
    return r;
}

namespace {

// Adds the turns of the arc from a to b with convexity c (its ends are vertices, added anyway).
void AddArc(TBounds& aBounds, const TVertex& a, const TVertex& b, double c)
{
    TArc arc;
    // Straight edges have no turns. The caller adds an edge's end vertices itself.
    if (!ArcOf(a, b, c, arc)) return;
    TArcTurns turns = ArcTurns(arc);
    for (int i = 0; i < turns.Count; ++i) {
        double x, y;
        ArcPoint(arc, turns.Turns[i].Angle, x, y);
        aBounds.Add(x, y);
    }
}

// Even-odd ray cast towards +x, with the ring's edges taken as straight chords. The half-open test
// on Y counts a vertex lying on the ray only once and skips horizontal edges, so the division
// never has a zero denominator. An empty ring runs no iterations and gives false.
bool PointInRing(double x, double y, const std::vector<TVertex>& v)
{
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        if ((v[i].Y > y) != (v[j].Y > y) && x < (v[j].X - v[i].X) * (y - v[i].Y) / (v[j].Y - v[i].Y) + v[i].X)
            inside = !inside;
    }
    return inside;
}

bool OnRing(double x, double y, const std::vector<TVertex>& v)
{
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        // The cross product of edge j→i with the vector to the point is zero when the point lies
        // on the edge's line. The tolerance grows with the size of the coordinates.
        double cross = (v[i].X - v[j].X) * (y - v[j].Y) - (v[i].Y - v[j].Y) * (x - v[j].X);
        if (std::fabs(cross) > 1e-12 * (1 + std::fabs(x) + std::fabs(y))) continue;
        // Collinear is not enough: the point must also fall within the edge's bounding box.
        if (x >= std::min(v[i].X, v[j].X) && x <= std::max(v[i].X, v[j].X) && y >= std::min(v[i].Y, v[j].Y) &&
            y <= std::max(v[i].Y, v[j].Y))
            return true;
    }
    return false;
}

bool IsRing(const TPartData& p) { return p.Closed && p.Vertices.size() >= 3; }

} // namespace

bool RingInside(const TPartData& a, const TPartData& b)
{
    for (auto& p : a.Vertices)
        if (!OnRing(p.X, p.Y, b.Vertices)) return PointInRing(p.X, p.Y, b.Vertices);
    return false;
}

TBounds PartBounds(const TPartData& aPart)
{
    TBounds b;
    auto& v = aPart.Vertices;
    for (size_t i = 0; i < v.size(); ++i) {
        b.Add(v[i].X, v[i].Y);
        // A vertex's convexity belongs to the edge that ends at it. For vertex 0 that is the
        // closing edge from the last vertex, so in an open part vertex 0's convexity is ignored.
        if (v[i].Convexity != 0) {
            if (i > 0) AddArc(b, v[i - 1], v[i], v[i].Convexity);
            else if (aPart.Closed && v.size() > 1) AddArc(b, v.back(), v[0], v[0].Convexity);
        }
    }
    return b;
}

TBounds ShapesBounds(const TShapeList& aShapes)
{
    TBounds b;
    // The union of the bounds of every part of every shape.
    for (auto& s : aShapes)
        for (auto& p : s->Parts) b.Add(PartBounds(*p));
    return b;
}

void ComputeHoles(TShapeData& aShape)
{
    auto& parts = aShape.Parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The depth is the number of the shape's other rings that contain this one. Non-rings keep
        // depth 0, so their Hole flag is cleared. For example, an outer ring, a ring inside it and
        // an island inside that one get depths 0, 1 and 2, so only the middle ring becomes a hole.
        int depth = 0;
        if (IsRing(*parts[i]))
            for (size_t j = 0; j < parts.size(); ++j)
                if (j != i && IsRing(*parts[j]) && RingInside(*parts[i], *parts[j])) ++depth;
        parts[i]->Hole = depth % 2 == 1;
    }
    aShape.HolesValid = true;
}

namespace {

template <class T> void Put(std::string& s, T v)
{
    char buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    s.append(buf, sizeof(T));
}

// Sequential reads over the stored bytes that throw EZemisHostError instead of reading past the
// end. Bytes returns views into Data, not copies.
struct TReader {
    std::string_view Data;
    size_t Pos = 0;
    template <class T> T Get()
    {
        if (Pos + sizeof(T) > Data.size()) throw Plankat::EZemisHostError("Повреждены данные геометрии объекта");
        T v;
        std::memcpy(&v, Data.data() + Pos, sizeof(T));
        Pos += sizeof(T);
        return v;
    }
    size_t Left() const { return Data.size() - Pos; }
    std::string_view Bytes(size_t n)
    {
        if (Pos + n > Data.size()) throw Plankat::EZemisHostError("Повреждены данные геометрии объекта");
        std::string_view r = Data.substr(Pos, n);
        Pos += n;
        return r;
    }
};

} // namespace

std::string EncodeShapes(const TShapeList& aShapes)
{
    std::string s;
    Put<uint32_t>(s, uint32_t(aShapes.size()));
    for (auto& sh : aShapes) {
        // Hole flags are stored, so they are brought up to date before writing.
        if (!sh->HolesValid) ComputeHoles(*sh);
        Put<uint32_t>(s, uint32_t(sh->StyleId.size()));
        s += sh->StyleId;
        Put<uint32_t>(s, uint32_t(sh->Parts.size()));
        for (auto& p : sh->Parts) {
            // Bit 1 marks a closed part and bit 2 a hole. DecodeShapes and ReadPart read them back
            // the same way.
            Put<uint8_t>(s, uint8_t((p->Closed ? 1 : 0) | (p->Hole ? 2 : 0)));
            Put<uint32_t>(s, uint32_t(p->Vertices.size()));
            size_t at = s.size();
            // The vertex array is copied as raw memory in one block, so each vertex takes
            // sizeof(TVertex) bytes in the stored form.
            s.resize(at + p->Vertices.size() * sizeof(TVertex));
            if (!p->Vertices.empty()) std::memcpy(s.data() + at, p->Vertices.data(), p->Vertices.size() * sizeof(TVertex));
        }
    }
    return s;
}

TShapeList DecodeShapes(std::string_view aBytes)
{
    TShapeList r;
    // An empty buffer decodes to no shapes rather than failing.
    if (aBytes.empty()) return r;
    TReader rd{aBytes};
    uint32_t n = rd.Get<uint32_t>();
    // Counts are checked against the bytes left, so damaged data cannot ask for a huge reservation.
    r.reserve(std::min<size_t>(n, rd.Left() / 8));
    for (uint32_t i = 0; i < n; ++i) {
        auto sh = std::make_shared<TShapeData>();
        sh->StyleId = std::string(rd.Bytes(rd.Get<uint32_t>()));
        uint32_t parts = rd.Get<uint32_t>();
        // Every part needs at least 5 bytes: its flags byte and its vertex count.
        sh->Parts.reserve(std::min<size_t>(parts, rd.Left() / 5));
        for (uint32_t k = 0; k < parts; ++k) {
            auto p = std::make_shared<TPartData>();
            uint8_t flags = rd.Get<uint8_t>();
            p->Closed = flags & 1;
            p->Hole = flags & 2;
            uint32_t vc = rd.Get<uint32_t>();
            // Bytes checks that the whole vertex block is present before resize allocates, so a
            // damaged count throws instead of allocating.
            std::string_view raw = rd.Bytes(size_t(vc) * sizeof(TVertex));
            p->Vertices.resize(vc);
            if (vc) std::memcpy(p->Vertices.data(), raw.data(), raw.size());
            sh->Parts.push_back(std::move(p));
        }
        r.push_back(std::move(sh));
    }
    return r;
}

namespace {

// Reads the header of the part at the reader's position and steps over its vertices.
TStoredPart ReadPart(TReader& rd)
{
    TStoredPart p;
    uint8_t flags = rd.Get<uint8_t>();
    p.Closed = flags & 1;
    p.Hole = flags & 2;
    p.Count = rd.Get<uint32_t>();
    // This points into the caller's buffer and may be unaligned, which is why TStoredPart::Vertex
    // copies each vertex out with memcpy.
    p.Vertices = rd.Bytes(size_t(p.Count) * sizeof(TVertex)).data();
    return p;
}

// Reads a shape's header at the reader's position; the reader is left at its first part.
TStoredShape ReadShape(TReader& rd, size_t aFirstPart)
{
    TStoredShape sh;
    sh.StyleId = rd.Bytes(rd.Get<uint32_t>());
    sh.PartCount = rd.Get<uint32_t>();
    // The reader sits just past the header, at the first part. aFirstPart is the running count of
    // parts kept by the caller.
    sh.FirstPartAt = rd.Pos;
    sh.FirstPart = aFirstPart;
    return sh;
}

} // namespace

void CheckShapes(std::string_view aBytes)
{
    // Every count and length is walked through the throwing reader. Bytes left after the last
    // shape are not examined.
    if (aBytes.empty()) return;
    TReader rd{aBytes};
    uint32_t n = rd.Get<uint32_t>();
    for (uint32_t i = 0; i < n; ++i) {
        TStoredShape sh = ReadShape(rd, 0);
        for (uint32_t k = 0; k < sh.PartCount; ++k) ReadPart(rd);
    }
}

size_t StoredShapeCount(std::string_view aBytes)
{
    if (aBytes.empty()) return 0;
    TReader rd{aBytes};
    return rd.Get<uint32_t>();
}

TStoredShape StoredShape(std::string_view aBytes, size_t anIndex)
{
    TReader rd{aBytes};
    rd.Get<uint32_t>();
    size_t parts = 0;
    for (size_t i = 0;; ++i) {
        // Shapes are found by walking from the start, skipping the parts of every earlier shape
        // and summing their part counts into FirstPart. The loop's only exit is reaching anIndex,
        // so anIndex must be below the stored count.
        TStoredShape sh = ReadShape(rd, parts);
        if (i == anIndex) return sh;
        for (uint32_t k = 0; k < sh.PartCount; ++k) ReadPart(rd);
        parts += sh.PartCount;
    }
}

TStoredPart StoredPart(std::string_view aBytes, const TStoredShape& aShape, size_t anIndex)
{
    // aShape must come from these same bytes, because its offset is used directly. The walk skips
    // anIndex parts, which must be fewer than the shape's PartCount.
    TReader rd{aBytes, aShape.FirstPartAt};
    for (size_t k = 0; k < anIndex; ++k) ReadPart(rd);
    return ReadPart(rd);
}

} // namespace Zemis
