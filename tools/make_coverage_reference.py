#!/usr/bin/python3
"""Coverage references from python3-skyfield and python3-scipy: tests/data/coverage/.

Three LEO element sets (written as two-line text, as a user's would be) are propagated by
skyfield's SGP4 from the scenario epoch 1 Jul 2007 12:00:00 UTC over SPAN seconds; their
Earth-fixed (ITRS) states every 10 s go to <name>.e, the point-list files the program loads.
A latitude-band grid is laid out by the grid rules of the coverage definitions (region size
from the resolution by powers of three, bands, longitude cells at the band's middle, a 3 x 3
lattice of points per cell) and, per point and satellite, the intervals in which the
satellite is above the point's geodetic horizon are found by sampling the elevation every
1 s and refining each crossing with brentq to 1 ms. The positions are geometric and
Earth-fixed at the one time (a fixed point has no light-time shift in that frame).

coverage_reference.txt: EPOCH, SPAN, BAND lo hi res (deg), SAT name, then per point
POINT lat lon (rad), ACCESS sat start stop (s from the epoch), and FOM with the figures of merit
of the point taken from the 1 s samples alone (numpy, no intervals): covered percent, number
of accesses, number of gaps, maximum and average gap, maximum response (the longest gap),
time-average gap (sum of squared gaps over the span) and the most satellites in view at once.

Run: /usr/bin/python3 tools/make_coverage_reference.py
"""
import math
import os
import sys

import numpy as np
from scipy.optimize import brentq
from skyfield.api import EarthSatellite, load
from skyfield.framelib import itrs

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_sgp4_reference import tle  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "coverage")
SPAN = 3 * 3600.0
BAND = (-30.0, 30.0, 6.0)
A, F = 6378137.0, 1.0 / 298.257223563
ts = load.timescale(builtin=True)
T0 = ts.utc(2007, 7, 1, 12, 0, 0)

# name, epoch, n (rev/day), e, i, node, argp, M, B*, ndot
SETS = [
    ("iss", (2007, 7, 1, 9.0), 15.72, 0.0006, 51.64, 200.0, 90.0, 20.0, 1.0e-4, 2.0e-5),
    ("sso", (2007, 6, 30, 20.0), 14.57, 0.0012, 98.2, 10.0, 60.0, 300.0, 3.0e-5, 1.0e-6),
    ("leo65", (2007, 7, 1, 2.5), 13.70, 0.0020, 65.0, 120.0, 250.0, 100.0, 2.0e-5, 0.0),
]


def choose_levels(r, s, k=3.0):
    def find(t):
        if r >= t:
            return 0
        n, v = 1, r * k
        while v < t:
            v *= k
            n += 1
        return n
    t = s
    n = find(t)
    while n > 4:
        t *= 0.5
        n = find(t)
    if n == 0:
        return r, 0
    p, c = r * k ** (n - 1), r * k ** n
    return (p, n - 1) if t - p < c - t else (c, n)


def edges(a, b, step):
    n = max(int((b - a) / step + 0.5) + 1, 2)
    s = (b - a) / (n - 1)
    return [a + i * s for i in range(n - 1)] + [b]


def grid():
    deg = math.pi / 180.0
    lo, hi, res = BAND[0] * deg, BAND[1] * deg, BAND[2] * deg
    size = 20.0 * deg
    if hi - lo < size:
        size = hi - lo
    size, levels = choose_levels(res, size)
    assert levels == 1
    lon_size = size
    bands = edges(lo, hi, size)
    band_h = (hi - lo) / (len(bands) - 1)
    regions = []
    for i in range(len(bands) - 1):
        lower, upper = bands[i], bands[i + 1]
        mid = 0.5 * (lower + upper)
        w = lon_size / abs(math.cos(mid))
        n = int(2 * math.pi / w + 0.5) + 1
        step = 2 * math.pi / (n - 1)
        lons = [j * step for j in range(n - 1)] + [2 * math.pi]
        for j in range(len(lons) - 1):
            regions.append((0.5 * (lower + upper), 0.5 * (lons[j] + lons[j + 1]), lons[j + 1] - lons[j]))
    regions.sort()
    points = []
    for clat, clon, width in regions:
        d, e = band_h / 3, width / 3
        pts = sorted((clat + a * d, clon + b * e) for a in (-1, 0, 1) for b in (-1, 0, 1))
        points.extend(pts)
    return points


def geodetic_up(lat, lon):
    e2 = F * (2 - F)
    n = A / math.sqrt(1 - e2 * math.sin(lat) ** 2)
    site = np.array([n * math.cos(lat) * math.cos(lon), n * math.cos(lat) * math.sin(lon),
                     n * (1 - e2) * math.sin(lat)])
    up = np.array([math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat)])
    return site, up


def runs(flags):
    """(value, length) of each run of equal samples; a run of n samples spans n - 1 seconds
    inside the span, and the ends of the span close the first and last runs."""
    out, i, n = [], 0, len(flags)
    while i < n:
        j = i
        while j + 1 < n and flags[j + 1] == flags[i]:
            j += 1
        out.append((bool(flags[i]), j - i))
        i = j + 1
    # the edges lie between samples: each inner boundary adds half a second to both sides
    return [(v, length + (0.5 if k > 0 else 0) + (0.5 if k < len(out) - 1 else 0))
            for k, (v, length) in enumerate(out)]


def sampled_foms(seen):
    count = seen.sum(axis=0)
    covered = count > 0
    r = runs(covered)
    gaps = [length for v, length in r if not v]
    percent = 100.0 * sum(length for v, length in r if v) / SPAN
    accesses = sum(sum(1 for v, _ in runs(row) if v) for row in seen)
    maxgap = max(gaps) if gaps else 0.0
    avggap = float(np.mean(gaps)) if gaps else 0.0
    tag = sum(g * g for g in gaps) / SPAN
    return [percent, accesses, len(gaps), maxgap, avggap, maxgap, tag, int(count.max())]


def main():
    os.makedirs(OUT, exist_ok=True)
    sats = []
    for k, (name, *rest) in enumerate(SETS):
        l1, l2 = tle(93000 + k, *rest)
        sat = EarthSatellite(l1, l2, name, ts)
        sats.append(sat)
        t = ts.tt_jd(T0.tt + np.arange(0, SPAN + 1, 10.0) / 86400.0)
        p, v = sat.at(t).frame_xyz_and_velocity(itrs)
        with open(os.path.join(OUT, name + ".e"), "w") as f:
            f.write("pyx.v.4.0\n# skyfield %s, element set:\n# %s\n# %s\n" % ("1.45", l1, l2))
            f.write("BEGIN Ephemeris\nNumberOfEphemerisPoints %d\nScenarioEpoch 1 Jul 2007 12:00:00.000\n"
                    "InterpolationOrder 7\nEphemerisEcfTimePosVel\n" % p.m.shape[1])
            for i in range(p.m.shape[1]):
                f.write("%.3f %.10f %.10f %.10f %.12f %.12f %.12f\n" % (
                    i * 10.0, *p.m[:, i], *v.m_per_s[:, i]))
            f.write("END Ephemeris\n")
    # positions every second, for the sampling; exact positions for the refinement
    secs = np.arange(0, SPAN + 0.5, 1.0)
    tt = ts.tt_jd(T0.tt + secs / 86400.0)
    pos = [s.at(tt).frame_xyz(itrs).m for s in sats]

    def exact(s, sec):
        return sats[s].at(ts.tt_jd(T0.tt + sec / 86400.0)).frame_xyz(itrs).m

    points = grid()
    with open(os.path.join(OUT, "coverage_reference.txt"), "w") as f:
        f.write("# Made by tools/make_coverage_reference.py (skyfield SGP4, ITRS, 1 s sampling, brentq).\n")
        f.write("EPOCH 1 Jul 2007 12:00:00.000\nSPAN %.1f\nBAND %g %g %g\n" % (SPAN, *BAND))
        for name, *_ in SETS:
            f.write("SAT %s\n" % name)
        total = 0
        for lat, lon in points:
            f.write("POINT %.17g %.17g\n" % (lat, lon))
            site, up = geodetic_up(lat, lon)
            seen = []
            for s in range(len(sats)):
                rho = pos[s] - site[:, None]
                el = (up @ rho) / np.linalg.norm(rho, axis=0)

                def g(sec):
                    r = exact(s, sec) - site
                    return float(up @ r) / float(np.linalg.norm(r))
                above = el > 0
                seen.append(above)
                start = 0.0 if above[0] else None
                for i in np.nonzero(above[1:] != above[:-1])[0]:
                    x = brentq(g, secs[i], secs[i + 1], xtol=1e-4, rtol=1e-15)
                    if above[i + 1]:
                        start = x
                    else:
                        f.write("ACCESS %d %.4f %.4f\n" % (s, start, x))
                        total += 1
                        start = None
                if start is not None:
                    f.write("ACCESS %d %.4f %.4f\n" % (s, start, SPAN))
                    total += 1
            f.write("FOM %s\n" % " ".join("%.6f" % v for v in sampled_foms(np.array(seen))))
        print(len(points), "points,", total, "accesses")


if __name__ == "__main__":
    main()
