/*
 * Turns the shapes of a map object into one extended-WKB geometry. ShapesToEwkb brings each
 * shape's hole flags up to date and flattens every part to points through LinearPoints, which
 * chords arcs via AddEdge. It then marks which parts are rings, attaches holes to containing rings
 * and encodes each remaining part as its own piece. The Put helpers append little-endian bytes,
 * and the pieces are returned alone or under a multi or collection header.
 */
#include "zemis/db/Ewkb.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Zemis {

namespace {

// One degree, so a 90-degree arc gets ceil(90) = 90 chords.
constexpr double cMaxStep = M_PI / 180; // radians of sweep per chord

enum : uint32_t { wkbPoint = 1, wkbLineString, wkbPolygon, wkbMultiPoint, wkbMultiLineString, wkbMultiPolygon, wkbCollection };

void PutU32(std::string& s, uint32_t v)
{
    // Least significant byte first: 3 is written as 03 00 00 00.
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

void PutDouble(std::string& s, double v)
{
    auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) s += char((bits >> (8 * i)) & 0xFF);
}

void PutHead(std::string& s, uint32_t aType)
{
    s += char(1); // little-endian
    PutU32(s, aType);
}

void PutPoints(std::string& s, const std::vector<TPoint2>& aPoints)
{
    PutU32(s, uint32_t(aPoints.size()));
    for (auto& p : aPoints) {
        PutDouble(s, p.X);
        PutDouble(s, p.Y);
    }
}

// Twice the signed area of a closed point list.
double RingArea2(const std::vector<TPoint2>& r)
{
    double a = 0;
    // Shoelace sum; the list already repeats its first point, so no wrap-around term is added. For
    // (0,0),(1,0),(1,1),(0,1),(0,0) the terms are 0, 1, 1, 0, giving 2; the sign follows the
    // ring's direction.
    for (size_t i = 1; i < r.size(); ++i) a += r[i - 1].X * r[i].Y - r[i].X * r[i - 1].Y;
    return a;
}

size_t DistinctPoints(const std::vector<TPoint2>& r)
{
    // Counts distinct points but stops at three, since callers only ask whether there is one or at
    // least three.
    size_t n = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) seen = r[j] == r[i];
        if (!seen && ++n >= 3) break;
    }
    return n;
}

// Appends the chords of the edge from a to b (b's convexity), b included.
void AddEdge(std::vector<TPoint2>& aPoints, const TVertex& a, const TVertex& b)
{
    TArc arc;
    // When ArcOf returns false, only b is appended.
    if (ArcOf(a, b, b.Convexity, arc)) {
        // The arc's turns are vertices too, so the geometry's box is the object's bounds.
        TArcTurns turns = ArcTurns(arc);
        int steps = std::max(1, int(std::ceil(std::fabs(arc.Sweep) / cMaxStep)));
        TPoint2 p;
        // A turn falling on a chord's end takes its place.
        const double same = 1e-9;
        // Chord ends sit at fractions i/steps, and before each one the turns at or just before it
        // are emitted. The last end is b itself, appended after the loop.
        for (int i = 1, turn = 0; i <= steps; ++i) {
            double fraction = double(i) / steps;
            for (; turn < turns.Count && turns.Turns[turn].Fraction < fraction + same; ++turn) {
                ArcPoint(arc, turns.Turns[turn].Angle, p.X, p.Y);
                aPoints.push_back(p);
            }
            if (i == steps) break;
            // A turn within 1e-9 of this chord end stands for it, so no near-duplicate point is
            // added. With 3 steps and a turn at 0.5, the points are 1/3, the turn, 2/3, then b.
            if (turn > 0 && turns.Turns[turn - 1].Fraction > fraction - same) continue;
            ArcPoint(arc, arc.Start + arc.Sweep * fraction, p.X, p.Y);
            aPoints.push_back(p);
        }
    }
    aPoints.push_back({b.X, b.Y});
}

// One simple geometry of the collection being written.
struct TPiece {
    uint32_t Type = 0;
    std::string Bytes;
};

} // namespace

std::vector<TPoint2> LinearPoints(const TPartData& aPart)
{
    auto& v = aPart.Vertices;
    std::vector<TPoint2> r;
    if (v.empty()) return r;
    r.push_back({v[0].X, v[0].Y});
    for (size_t i = 1; i < v.size(); ++i) AddEdge(r, v[i - 1], v[i]);
    // The closing edge back to the first vertex makes the last point equal the first; a single
    // closed vertex stays one point.
    if (aPart.Closed && v.size() > 1) AddEdge(r, v.back(), v[0]);
    return r;
}

std::string ShapesToEwkb(const TShapeList& aShapes)
{
    std::vector<TPiece> pieces;
    for (auto& sh : aShapes) {
        // ComputeHoles updates the shape itself, so the hole flags read below are current.
        if (!sh->HolesValid) ComputeHoles(*sh);
        auto& parts = sh->Parts;
        std::vector<std::vector<TPoint2>> points(parts.size());
        std::vector<bool> ring(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            points[i] = LinearPoints(*parts[i]);
            ring[i] = parts[i]->Closed && DistinctPoints(points[i]) >= 3;
        }
        // Each hole goes to the smallest outer ring of its shape that contains it.
        std::vector<std::vector<size_t>> holes(parts.size());
        std::vector<bool> placed(parts.size());
        for (size_t h = 0; h < parts.size(); ++h) {
            if (!ring[h] || !parts[h]->Hole) continue;
            size_t best = parts.size();
            double bestArea = 0;
            for (size_t o = 0; o < parts.size(); ++o) {
                if (o == h || !ring[o] || parts[o]->Hole || !RingInside(*parts[h], *parts[o])) continue;
                double area = std::fabs(RingArea2(points[o]));
                // Areas are taken absolute because the sign depends on ring direction; the first
                // containing ring is always taken, then any smaller one.
                if (best == parts.size() || area < bestArea) best = o, bestArea = area;
            }
            if (best < parts.size()) {
                holes[best].push_back(h);
                placed[h] = true;
            }
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            auto& p = points[i];
            // Attached holes are written inside their outer ring, not again here.
            if (p.empty() || placed[i]) continue;
            TPiece piece;
            if (p.size() == 1 || DistinctPoints(p) == 1) {
                piece.Type = wkbPoint;
                PutHead(piece.Bytes, wkbPoint);
                PutDouble(piece.Bytes, p[0].X);
                PutDouble(piece.Bytes, p[0].Y);
            } else if (!ring[i]) {
                // A closed part too thin for a ring keeps its points without the closing one.
                if (parts[i]->Closed && p.size() > 2 && p.back() == p.front()) p.pop_back();
                piece.Type = wkbLineString;
                PutHead(piece.Bytes, wkbLineString);
                PutPoints(piece.Bytes, p);
            } else {
                piece.Type = wkbPolygon;
                PutHead(piece.Bytes, wkbPolygon);
                PutU32(piece.Bytes, uint32_t(1 + holes[i].size()));
                PutPoints(piece.Bytes, p);
                for (size_t h : holes[i]) PutPoints(piece.Bytes, points[h]);
            }
            pieces.push_back(std::move(piece));
        }
    }
    if (pieces.empty()) return {};
    if (pieces.size() == 1) return std::move(pieces[0].Bytes);
    // The type drops to 0 as soon as two pieces differ: three polygons keep 3 and give 6, while a
    // point with a line gives 7.
    uint32_t type = pieces[0].Type;
    for (auto& p : pieces)
        if (p.Type != type) type = 0;
    // MULTI* is the simple type plus three; mixed kinds make a collection.
    std::string r;
    PutHead(r, type ? type + 3 : uint32_t(wkbCollection));
    PutU32(r, uint32_t(pieces.size()));
    for (auto& p : pieces) r += p.Bytes;
    return r;
}

std::string ShapesToEwkbHex(const TShapeList& aShapes) { return HexText(ShapesToEwkb(aShapes)); }

std::string HexText(std::string_view bytes)
{
    std::string r(bytes.size() * 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        r[2 * i] = "0123456789ABCDEF"[b >> 4];
        r[2 * i + 1] = "0123456789ABCDEF"[b & 15];
    }
    return r;
}

} // namespace Zemis
