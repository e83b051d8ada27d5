#!/usr/bin/python3
"""Membership reference of custom coverage regions, from python3-shapely.

Reads tests/data/coverage/membership.rl, projects each region's boundary and a lattice of
locations around it the way the coverage grid does (equidistant cylindrical about the
region, longitudes wrapped to within 180 degrees of it), and asks shapely whether each
projected location lies inside the projected polygon. Locations within a metre of a boundary
are left out: on the edge either answer is right. Writes
tests/addons/coverage/QoCvMembershipReference.inc, rows {"region", lat deg, lon deg, inside}.
"""
import math
import os

from shapely.geometry import Point, Polygon

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
RL = os.path.join(ROOT, "tests", "data", "coverage", "membership.rl")
OUT = os.path.join(ROOT, "tests", "addons", "coverage", "QoCvMembershipReference.inc")
R = 6378137.0  # the projection's scale; membership does not depend on it


def regions(path):
    out, name, pts, inside = [], None, [], False
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "RegionName":
            name = w[1]
        elif w[:2] == ["BEGIN", "BoundaryPoints"]:
            pts, inside = [], True
        elif w[:2] == ["END", "BoundaryPoints"]:
            inside = False
            out.append((name, pts))
        elif inside:
            pts.append((float(w[0]), float(w[1])))
    return out


def wrap(d):
    d = math.fmod(d, 360.0)
    if d > 180.0:
        d -= 360.0
    if d < -180.0:
        d += 360.0
    return d


def main():
    rows = []
    for name, pts in regions(RL):
        lon0 = pts[0][1]
        proj = [(R * math.radians(wrap(lon - lon0)), R * math.radians(lat)) for lat, lon in pts]
        poly = Polygon(proj)
        lats = [p[0] for p in pts]
        dls = [wrap(p[1] - lon0) for p in pts]
        lat = min(lats) - 2.0
        while lat <= max(lats) + 2.0:
            dl = min(dls) - 2.0
            while dl <= max(dls) + 2.0:
                q = Point(R * math.radians(dl), R * math.radians(lat))
                if poly.exterior.distance(q) > 1.0:
                    lon = wrap(lon0 + dl)
                    rows.append((name, lat, lon, 1 if poly.contains(q) else 0))
                dl += 0.73
            lat += 0.61
    with open(OUT, "w") as f:
        f.write("// Written by tools/make_coverage_membership.py from python3-shapely: do not edit.\n")
        for name, lat, lon, inside in rows:
            f.write('{"%s", %.12f, %.12f, %d},\n' % (name, lat, lon, inside))
    print("wrote %s: %d locations, %d inside" % (OUT, len(rows), sum(r[3] for r in rows)))


if __name__ == "__main__":
    main()
