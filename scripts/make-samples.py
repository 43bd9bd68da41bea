#!/usr/bin/env python3
"""Generates the sample territorial-planning documents of the fictional municipal district
"Лесногорский" in data/samples/: one GML file per feature type, in the exchange layout the module
writes (tabs, one element per line, fixed-point coordinates).

The content is made from a fixed seed, so running the script again gives the same files:
  FunctionalZone.gml   functional zones tiling the town, some with holes (parks, a pond), existing and planned
  AdmeMO.gml           the territory of the municipality (one polygon)
  Street.gml           the street grid, existing and planned streets
  Road.gml             the regional and local roads leaving town
  WaterPipeline.gml    water mains along the streets, some planned or to be eliminated
  ElectricLine.gml     power lines, one a closed loop around the industrial zone
  Education.gml        schools and kindergartens (points) of every status and level
  Health.gml           clinics and a hospital (points and one area) of every status and level

Coordinates are in metres of a local plane system (X east, Y north), origin near (410000, 6170000).

Usage: scripts/make-samples.py [OUT_DIR]   (default: data/samples)
"""
import math
import os
import random
import sys
import uuid
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAMESPACE = uuid.UUID("0d6b7a52-3c1e-4f59-a0f2-5b8e2d9c4a11")
X0, Y0 = 410000.0, 6170000.0
BLOCK = 400.0          # a town block, metres
COLS, ROWS = 8, 6      # blocks of the town grid

rng = random.Random(20261213)


def gid(kind, n):
    return str(uuid.uuid5(NAMESPACE, f"{kind}/{n}")).upper()


def num(v):
    return f"{v:.8f}"


class Gml:
    """Writes one feature collection in the module's layout."""

    def __init__(self):
        self.lines = []
        self.level = 0

    def start(self, name, attrs=""):
        self.lines.append("\t" * self.level + f"<{name}{attrs}>")
        self.level += 1

    def end(self, name):
        self.level -= 1
        self.lines.append("\t" * self.level + f"</{name}>")

    def text(self, name, value):
        self.start(name)
        self.lines.append("\t" * self.level + escape(str(value)))
        self.end(name)

    def coords(self, points, closed):
        pts = list(points) + ([points[0]] if closed else [])
        self.text("gml:coordinates", " ".join(f"{num(x)},{num(y)}" for x, y in pts))

    def ring(self, boundary, points):
        self.start(boundary)
        self.start("gml:LinearRing")
        self.coords(points, True)
        self.end("gml:LinearRing")
        self.end(boundary)

    def multipolygon(self, polygons):
        """polygons: list of (outer ring, [holes])"""
        self.start("gml:MultiPolygon")
        for outer, holes in polygons:
            self.start("gml:polygonMember")
            self.start("gml:Polygon")
            self.ring("gml:outerBoundaryIs", outer)
            for hole in holes:
                self.ring("gml:innerBoundaryIs", hole)
            self.end("gml:Polygon")
            self.end("gml:polygonMember")
        self.end("gml:MultiPolygon")

    def multiline(self, lines):
        self.start("gml:MultiLineString")
        for line in lines:
            self.start("gml:lineStringMember")
            self.start("gml:LineString")
            self.coords(line, False)
            self.end("gml:LineString")
            self.end("gml:lineStringMember")
        self.end("gml:MultiLineString")

    def point(self, x, y):
        self.start("gml:pointMember")
        self.start("gml:Point")
        self.start("gml:coord")
        self.text("gml:X", num(x))
        self.text("gml:Y", num(y))
        self.end("gml:coord")
        self.end("gml:Point")
        self.end("gml:pointMember")


def write_collection(path, feature_type, features):
    """features: list of (attributes as [(name, value)], geometry writer(Gml))"""
    xs, ys = [], []
    g = Gml()
    g.lines.append('<?xml version="1.0" encoding="utf-8"?>')
    g.start("gml:FeatureCollection",
            ' xmlns="http://fgistp" xmlns:xlink="http://www.w3.org/1999/xlink"'
            ' xmlns:gml="http://www.opengis.net/gml" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"')
    body = Gml()
    body.level = 1
    for attrs, geometry, extent in features:
        xs += [extent[0], extent[2]]
        ys += [extent[1], extent[3]]
        body.start("gml:featureMember")
        body.start(feature_type)
        for name, value in attrs:
            if value is not None:
                body.text(name, value)
        geometry(body)
        body.end(feature_type)
        body.end("gml:featureMember")
    g.start("gml:boundedBy")
    g.start("gml:Box")
    for x, y in ((min(xs), min(ys)), (max(xs), max(ys))):
        g.start("gml:coord")
        g.text("gml:X", num(x))
        g.text("gml:Y", num(y))
        g.end("gml:coord")
    g.end("gml:Box")
    g.end("gml:boundedBy")
    g.lines += body.lines
    g.end("gml:FeatureCollection")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(g.lines))


def extent_of(points):
    return (min(p[0] for p in points), min(p[1] for p in points),
            max(p[0] for p in points), max(p[1] for p in points))


def rect(x1, y1, x2, y2):
    return [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]


def circle(cx, cy, r, n=24):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def block_origin(c, r):
    return X0 + c * BLOCK, Y0 + r * BLOCK


STREET_HALF = 12.0  # zones stop at the street's edge

ZONE_KINDS = [
    # (class code, weight)
    (701010101, 5), (701010102, 4), (701010103, 2), (701010301, 2), (701010302, 1),
    (701010401, 2), (701010402, 1),
]


def functional_zones():
    features = []
    n = 0
    for r in range(ROWS):
        for c in range(COLS):
            x, y = block_origin(c, r)
            outer = rect(x + STREET_HALF, y + STREET_HALF, x + BLOCK - STREET_HALF, y + BLOCK - STREET_HALF)
            holes = []
            if (c + r) % 5 == 2:  # a park inside the block
                holes.append(rect(x + 150, y + 150, x + 250, y + 230))
            if (c, r) == (5, 1):  # a pond
                holes.append(list(reversed(circle(x + 200, y + 200, 70))))
            code = rng.choices([k for k, _ in ZONE_KINDS], weights=[w for _, w in ZONE_KINDS])[0]
            status = 2 if c >= 6 else 1  # the east of town is planned
            n += 1
            attrs = [("GLOBALID", gid("zone", n)), ("CLASSID", code),
                     ("AREA", f"{(BLOCK - 2 * STREET_HALF) ** 2 / 10000:.2f}"),
                     ("POPULATION", rng.randrange(200, 3000) if str(code).startswith("7010101") else None),
                     ("STATUS", status), ("REG_STATUS", 5)]
            features.append((attrs, lambda g, o=outer, h=holes: g.multipolygon([(o, h)]), extent_of(outer)))
    return features


def municipality():
    pts = [(X0 - 300, Y0 - 250), (X0 + COLS * BLOCK + 350, Y0 - 300), (X0 + COLS * BLOCK + 420, Y0 + ROWS * BLOCK + 260),
           (X0 + COLS * BLOCK / 2, Y0 + ROWS * BLOCK + 420), (X0 - 380, Y0 + ROWS * BLOCK + 200)]
    attrs = [("GLOBALID", gid("mo", 1)), ("CLASSID", 601020301), ("NAME", "Лесногорский муниципальный район"),
             ("OKTMO", "99630000"), ("STATUS_ADM", 1)]
    return [(attrs, lambda g: g.multipolygon([(pts, [])]), extent_of(pts))]


def streets():
    features = []
    n = 0
    names = ["Лесная", "Садовая", "Школьная", "Центральная", "Заречная", "Луговая", "Новая", "Молодёжная", "Полевая"]
    for c in range(COLS + 1):
        x = X0 + c * BLOCK
        line = [(x, Y0), (x, Y0 + ROWS * BLOCK)]
        n += 1
        features.append(([("GLOBALID", gid("street", n)), ("CLASSID", 602030406 if c % 4 else 602030405),
                          ("NAME", f"улица {names[c % len(names)]}"), ("STATUS", 2 if c >= 7 else 1),
                          ("REG_STATUS", 5)],
                         lambda g, l=line: g.multiline([l]), extent_of(line)))
    for r in range(ROWS + 1):
        y = Y0 + r * BLOCK
        line = [(X0, y), (X0 + COLS * BLOCK / 2, y + 6), (X0 + COLS * BLOCK, y)]
        n += 1
        features.append(([("GLOBALID", gid("street", n)), ("CLASSID", 602030406),
                          ("NAME", f"{r + 1}-й проезд"), ("STATUS", 1 if r < ROWS else 2), ("REG_STATUS", 5)],
                         lambda g, l=line: g.multiline([l]), extent_of(line)))
    return features


def roads():
    west = [(X0 - 300, Y0 + 1200), (X0 - 120, Y0 + 1210), (X0, Y0 + 1200)]
    east = [(X0 + COLS * BLOCK, Y0 + 1200), (X0 + COLS * BLOCK + 380, Y0 + 1320)]
    south = [(X0 + 1600, Y0), (X0 + 1580, Y0 - 150), (X0 + 1500, Y0 - 290)]
    bypass = [(X0 - 200, Y0 - 150), (X0 + 1600, Y0 - 220), (X0 + COLS * BLOCK + 300, Y0 - 150)]
    items = [
        (602030302, "автодорога Лесногорск — Озёрный", [west, east], 1, 2),
        (602030303, "подъезд к станции", [south], 3, 5),
        (602030302, "южный обход Лесногорска", [bypass], 2, 2),
    ]
    features = []
    for n, (code, name, parts, status, level) in enumerate(items, 1):
        pts = [p for part in parts for p in part]
        features.append(([("GLOBALID", gid("road", n)), ("CLASSID", code), ("NAME", name),
                          ("STATUS", status), ("REG_STATUS", level)],
                         lambda g, p=parts: g.multiline(p), extent_of(pts)))
    return features


def water_pipelines():
    features = []
    for n in range(1, 9):
        r = n % ROWS
        y = Y0 + r * BLOCK + 18
        c1 = rng.randrange(0, 4)
        line = [(X0 + c1 * BLOCK + 18, y), (X0 + (c1 + 3) * BLOCK - 18, y)]
        status = [1, 1, 1, 2, 3, 4, 1, 2][n - 1]
        features.append(([("GLOBALID", gid("water", n)), ("CLASSID", 602041202), ("NAME", f"водопровод № {n}"),
                          ("D_PLINE", rng.choice([100, 150, 200, 300])), ("STATUS", status), ("REG_STATUS", 5)],
                         lambda g, l=line: g.multiline([l]), extent_of(line)))
    return features


def electric_lines():
    x, y = block_origin(6, 0)
    loop = [(x - 30, y - 30), (x + 2 * BLOCK + 30, y - 30), (x + 2 * BLOCK + 30, y + BLOCK + 30), (x - 30, y + BLOCK + 30),
            (x - 30, y - 30)]  # a closed loop kept as a line
    feed = [(X0 - 300, Y0 + 2100), (X0 + 800, Y0 + 1650), (x - 30, y + BLOCK + 30)]
    items = [(602040311, "ВЛ 110 кВ Лесногорская", feed, 1, 2), (602040315, "ВЛ 10 кВ промзона", loop, 2, 5)]
    features = []
    for n, (code, name, line, status, level) in enumerate(items, 1):
        features.append(([("GLOBALID", gid("power", n)), ("CLASSID", code), ("NAME", name),
                          ("STATUS", status), ("REG_STATUS", level)],
                         lambda g, l=line: g.multiline([l]), extent_of(line)))
    return features


def point_objects(kind, codes, names, count):
    features = []
    for n in range(1, count + 1):
        c, r = rng.randrange(COLS), rng.randrange(ROWS)
        px, py = block_origin(c, r)
        px += rng.uniform(60, BLOCK - 60)
        py += rng.uniform(60, BLOCK - 60)
        status = (n - 1) % 4 + 1
        level = [5, 2, 1, 5, 4][n % 5]
        attrs = [("GLOBALID", gid(kind, n)), ("CLASSID", codes[n % len(codes)]),
                 ("NAME", f"{names[n % len(names)]} № {n}"), ("CAPACITY", rng.randrange(50, 900)),
                 ("STATUS", status), ("REG_STATUS", level)]
        features.append((attrs, lambda g, x=px, y=py: g.point(x, y), (px, py, px, py)))
    return features


def health():
    features = point_objects("health", [602010402, 602010408, 602010406], ["поликлиника", "аптека", "ФАП"], 10)
    x, y = block_origin(2, 4)
    outer = rect(x + 60, y + 60, x + 340, y + 300)
    court = rect(x + 160, y + 140, x + 240, y + 220)
    features.append(([("GLOBALID", gid("health-area", 1)), ("CLASSID", 602010401), ("NAME", "центральная районная больница"),
                      ("CAPACITY", 240), ("STATUS", 3), ("REG_STATUS", 2)],
                     lambda g: g.multipolygon([(outer, [court])]), extent_of(outer)))
    return features


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "data", "samples")
    os.makedirs(out, exist_ok=True)
    documents = [
        ("FunctionalZone", functional_zones()),
        ("AdmeMO", municipality()),
        ("Street", streets()),
        ("Road", roads()),
        ("WaterPipeline", water_pipelines()),
        ("ElectricLine", electric_lines()),
        ("Education", point_objects("education", [602010101, 602010102, 602010103], ["детский сад", "школа",
                                                                                        "дом творчества"], 12)),
        ("Health", health()),
    ]
    for feature_type, features in documents:
        write_collection(os.path.join(out, feature_type + ".gml"), feature_type, features)
        print(f"{feature_type}.gml: {len(features)} objects")


if __name__ == "__main__":
    main()
