#!/usr/bin/python3
"""The close-approach reference, made once and checked in.

    /usr/bin/python3 tools/make_close_approach_reference.py

A low-Earth primary and 300 seeded synthetic element sets (low, medium, geosynchronous and
Molniya-like orbits; ten of them planted near the primary's orbit so that they pass within
a few kilometres of it), propagated with python3-sgp4 (`SatrecArray`, WGS-72) over one day
from the primary's epoch. For every pair: the least distance over the day (10 s samples,
each local minimum refined with scipy to 1 ms) and its time, and the times the distance
crosses 5 km (refined to 1 ms).

Writes tests/data/catalog/close_approach.tce (the primary first) and
tests/data/catalog/close_approach.txt.
"""
import math
import os

import numpy as np
from scipy.optimize import brentq, minimize_scalar
from sgp4.api import WGS72, Satrec, SatrecArray

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "catalog")
RANGE_KM = 5.0
EPOCH = "24074.50000000"


def checksum(line):
    s = 0
    for c in line[:68]:
        if c.isdigit():
            s += int(c)
        elif c == "-":
            s += 1
    return str(s % 10)


def tle(num, inc, node, ecc, argp, ma, mm, bstar="00000-0"):
    l1 = "1 %05dU 24001A   %s  .00000000  00000-0  %s 0  999" % (num, EPOCH, bstar)
    l2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f    1" % (num, inc, node % 360, round(ecc * 1e7), argp % 360,
                                                              ma % 360, mm)
    l1 = l1[:68].ljust(68)
    l2 = l2[:68].ljust(68)
    return l1 + checksum(l1), l2 + checksum(l2)


def main():
    rng = np.random.default_rng(20261216)
    prim = (1, 51.6, 120.0, 0.0005, 80.0, 10.0, 15.5)
    sets = [tle(*prim)]
    n = 2
    for k in range(300):
        kind = k % 4
        if k < 10:
            # beside the primary: a plane a fraction of a degree away, the anomaly a little apart
            inc = prim[1] + 0.2 + 0.05 * k
            ma = prim[5] + 0.002 * (k + 1)
            sets.append(tle(n, inc, prim[2], prim[3], prim[4], ma, prim[6]))
        elif kind == 0:
            sets.append(tle(n, rng.uniform(0, 110), rng.uniform(0, 360), rng.uniform(0, 0.02), rng.uniform(0, 360),
                            rng.uniform(0, 360), rng.uniform(13.5, 16.0)))
        elif kind == 1:
            sets.append(tle(n, rng.uniform(50, 65), rng.uniform(0, 360), rng.uniform(0, 0.01), rng.uniform(0, 360),
                            rng.uniform(0, 360), rng.uniform(1.9, 2.1)))
        elif kind == 2:
            sets.append(tle(n, rng.uniform(0, 5), rng.uniform(0, 360), rng.uniform(0, 0.001), rng.uniform(0, 360),
                            rng.uniform(0, 360), rng.uniform(0.99, 1.01)))
        else:
            sets.append(tle(n, rng.uniform(62, 65), rng.uniform(0, 360), rng.uniform(0.65, 0.74), 270.0,
                            rng.uniform(0, 360), rng.uniform(2.0, 2.01)))
        n += 1
    sats = [Satrec.twoline2rv(a, b, WGS72) for a, b in sets]
    jd0, fr0 = sats[0].jdsatepoch, sats[0].jdsatepochF
    t = np.arange(0.0, 86400.0 + 1e-9, 10.0)
    jd = np.full(t.shape, jd0)
    fr = fr0 + t / 86400.0
    e, r, v = SatrecArray(sats).sgp4(jd, fr)

    def dist(i, s):
        ea, ra, va = sats[0].sgp4(jd0, fr0 + s / 86400.0)
        eb, rb, vb = sats[i].sgp4(jd0, fr0 + s / 86400.0)
        return math.dist(ra, rb)

    rows = []
    for i in range(1, len(sats)):
        if e[0].any() or e[i].any():
            continue  # a set that fails over the day is left out of the reference
        d = np.linalg.norm(r[0] - r[i], axis=1)
        best, when = float(d.min()), float(t[d.argmin()])
        for j in range(1, len(t) - 1):
            if d[j] <= d[j - 1] and d[j] <= d[j + 1] and d[j] < best + 200.0:
                res = minimize_scalar(lambda s: dist(i, s), bounds=(t[j - 1], t[j + 1]), method="bounded",
                                      options={"xatol": 1e-3})
                if res.fun < best:
                    best, when = float(res.fun), float(res.x)
        crossings = []
        f = d - RANGE_KM
        for j in range(len(t) - 1):
            if f[j] * f[j + 1] < 0:
                crossings.append(brentq(lambda s: dist(i, s) - RANGE_KM, t[j], t[j + 1], xtol=1e-3))
        rows.append((int(sets[i][0][2:7]), best * 1000.0, when, crossings))
    with open(os.path.join(OUT, "close_approach.tce"), "w") as fh:
        for a, b in sets:
            fh.write(a + "\n" + b + "\n")
    with open(os.path.join(OUT, "close_approach.txt"), "w") as fh:
        fh.write("# python3-sgp4 (WGS-72), one day from the primary's epoch, 10 s samples refined to 1 ms.\n")
        fh.write("# catalogue number | least distance (m) | its time (s from the epoch) | 5 km crossing times (s)\n")
        for num, best, when, cr in rows:
            fh.write("%05d %.4f %.4f %s\n" % (num, best, when, " ".join("%.4f" % c for c in cr)))


if __name__ == "__main__":
    main()
