#!/usr/bin/python3
"""DOP reference of a Walker constellation: tests/data/coverage/walker_dop_reference.txt.

Input: tests/data/coverage/walker_fixed.txt, the grid points (POINT lat lon, rad) and the
Fixed Position report (body-fixed x y z, m) of the 24 satellites every 300 s over 2 h, as the
coverage test DopWalker writes it with PYX_WRITE_WALKER_FIXED set. For every point (on the
WGS84 ellipsoid, zero altitude) and sample time the satellites above the geodetic horizon are
in view; with fewer than four the DOP is 1000. GDOP = sqrt(trace((H^T H)^-1)) with H the unit
lines of sight and a clock column, over all in view (OverDetermined) and over the four with the
smallest GDOP found by trying every combination (BestFour); values above 1000 are 1000. Per
point: lat lon clean minOD maxOD minB4 maxB4, clean 0 when some satellite is within 1e-4 rad of
the horizon at a sample (there the access edges, not the geometry, decide).

Run: /usr/bin/python3 tools/make_walker_dop_reference.py
"""
import itertools
import math
import os

import numpy as np

DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "coverage")
A, F = 6378137.0, 1.0 / 298.257223563
EDGE = 1e-4


def read():
    points, sats, cur = [], [], None
    with open(os.path.join(DIR, "walker_fixed.txt")) as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#"):
                continue
            if w[0] == "POINT":
                points.append((float(w[1]), float(w[2])))
            elif w[0] == "SAT":
                cur = []
                sats.append(cur)
            else:
                cur.append([float(x) for x in w[1:4]])
    return points, np.array(sats)  # sats: [sat, sample, xyz]


def site(lat, lon):
    e2 = F * (2 - F)
    n = A / math.sqrt(1 - e2 * math.sin(lat) ** 2)
    pos = np.array([n * math.cos(lat) * math.cos(lon), n * math.cos(lat) * math.sin(lon),
                    n * (1 - e2) * math.sin(lat)])
    up = np.array([math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat)])
    return pos, up


def gdop(u):
    if len(u) < 4:
        return 1000.0
    h = np.hstack([u, np.ones((len(u), 1))])
    try:
        g = math.sqrt(np.trace(np.linalg.inv(h.T @ h)))
    except np.linalg.LinAlgError:
        return 1000.0
    return min(g, 1000.0)


def best_four(u):
    if len(u) <= 4:
        return gdop(u)
    return min(gdop(u[list(c)]) for c in itertools.combinations(range(len(u)), 4))


def main():
    points, sats = read()
    rows = []
    for lat, lon in points:
        pos, up = site(lat, lon)
        clean = 1
        od, b4 = [], []
        for k in range(sats.shape[1]):
            v = sats[:, k, :] - pos
            r = np.linalg.norm(v, axis=1)
            u = v / r[:, None]
            el = np.arcsin(u @ up)
            if np.any(np.abs(el) < EDGE):
                clean = 0
            seen = u[el >= 0]
            od.append(gdop(seen))
            b4.append(best_four(seen))
        rows.append("%.17g %.17g %d %.17g %.17g %.17g %.17g" % (lat, lon, clean, min(od), max(od), min(b4), max(b4)))
    with open(os.path.join(DIR, "walker_dop_reference.txt"), "w") as out:
        out.write("# made by tools/make_walker_dop_reference.py from walker_fixed.txt\n"
                  "# lat lon (rad) clean GDOP: min and max over all in view, min and max of the best four\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
