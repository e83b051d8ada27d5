#!/usr/bin/python3
"""The close-approach minima reference, made once and checked in.

    /usr/bin/python3 tools/make_close_approach_minima.py

The primary of tests/data/catalog/crossings.tce with the first 24 sets of that file (steep
crossings, relative inclinations up to 140 deg) and two companions this script adds, which
fly the primary's orbit a kilometre or two apart and stay within 5 km of it the whole time:
their range has a local minimum every revolution, all nearly equal. Propagated with
python3-sgp4 (WGS-72) over three days from the primary's epoch.

Brute force: every pair sampled each second; every local minimum of the samples refined with
scipy to 1 microsecond. A window is a stretch of the range within 5 km (its ends refined to 0.1 ms);
its minimum is the least of the refined minima inside it, with the relative speed there
(the time of a slow pass's minimum is known only as well as the range's last digits allow).

Writes tests/data/catalog/minima.tce (the primary first) and tests/data/catalog/minima.txt.
"""
import math
import os
import sys

import numpy as np
from scipy.optimize import brentq, minimize_scalar
from sgp4.api import WGS72, Satrec, SatrecArray

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_close_approach_crossings import DAYS, PRIM, tle  # noqa: E402
from make_close_approach_reference import OUT, RANGE_KM  # noqa: E402

STEEP = 24


def main():
    with open(os.path.join(OUT, "crossings.tce")) as fh:
        lines = [l.rstrip("\n") for l in fh if l.strip()]
    pairs = [(lines[k], lines[k + 1]) for k in range(0, len(lines), 2)]
    sets = pairs[:1 + STEEP]
    # companions on the primary's orbit: the anomaly a little ahead, the eccentricity apart
    num, inc, node, ecc, argp, ma, mm, bstar, ndot = PRIM
    sets.append(tle(901, inc, node, ecc + 0.00012, argp, ma + 0.0100, mm, bstar, ndot))
    sets.append(tle(902, inc + 0.004, node, ecc, argp + 1.0, ma - 1.0 - 0.0150, mm, bstar, ndot))
    sats = [Satrec.twoline2rv(a, b, WGS72) for a, b in sets]
    ps = sats[0]
    jd0, fr0 = ps.jdsatepoch, ps.jdsatepochF
    t = np.arange(0.0, DAYS * 86400.0 + 1e-9, 1.0)
    jd = np.full(t.shape, jd0)
    fr = fr0 + t / 86400.0
    e, r, _ = SatrecArray(sats).sgp4(jd, fr)

    def dist(s, x):
        _, ra, _ = ps.sgp4(jd0, fr0 + x / 86400.0)
        _, rb, _ = s.sgp4(jd0, fr0 + x / 86400.0)
        return math.dist(ra, rb)

    rows = []
    for i in range(1, len(sats)):
        if e[0].any() or e[i].any():
            continue
        d = np.linalg.norm(r[i] - r[0], axis=1)
        s = sats[i]
        minima = []
        # a steep pass crosses 5 km in under a second, between two samples: every sampled
        # minimum that relative speeds of 15 km/s could bring within the range is refined
        for m in range(1, len(t) - 1):
            if d[m] <= d[m - 1] and d[m] <= d[m + 1] and d[m] < RANGE_KM + 20.0:
                # in seconds from the sample: the bounded search's tolerance grows with |x|
                # (1.5e-8 of it, milliseconds two days from the epoch)
                t0 = float(t[m])
                res = minimize_scalar(lambda u: dist(s, t0 + u), bounds=(-1.0, 1.0), method="bounded",
                                      options={"xatol": 1e-6})
                if res.fun < RANGE_KM:
                    minima.append((t0 + float(res.x), float(res.fun)))
        # each minimum's window: the last sample at or beyond the range before it, the first
        # after it, and the crossings between (the period's ends close a window open there)
        far = d >= RANGE_KM
        windows = {}
        for when, least in minima:
            j = int(math.floor(when))
            while j >= 0 and not far[j]:
                j -= 1
            if j < 0:
                a = 0.0
            else:
                hi = min(float(t[j + 1]), when)
                a = brentq(lambda x: dist(s, x) - RANGE_KM, float(t[j]), hi, xtol=1e-4)
            k = int(math.ceil(when))
            while k < len(t) and not far[k]:
                k += 1
            if k >= len(t):
                b = float(t[-1])
            else:
                lo = max(float(t[k - 1]), when)
                b = brentq(lambda x: dist(s, x) - RANGE_KM, lo, float(t[k]), xtol=1e-4)
            windows.setdefault((round(a, 3), round(b, 3)), []).append((when, least))
        for (a, b), inside in sorted(windows.items()):
            when, least = min(inside, key=lambda mn: mn[1])
            _, ra, va = ps.sgp4(jd0, fr0 + when / 86400.0)
            _, rb, vb = s.sgp4(jd0, fr0 + when / 86400.0)
            speed = math.dist(va, vb) * 1000.0
            rows.append((int(sets[i][0][2:7]), a, b, when, least * 1000.0, len(inside), speed))
    with open(os.path.join(OUT, "minima.tce"), "w") as fh:
        for a, b in sets:
            fh.write(a + "\n" + b + "\n")
    with open(os.path.join(OUT, "minima.txt"), "w") as fh:
        fh.write("# python3-sgp4 (WGS-72), three days from the primary's epoch, 1 s samples, minima refined to 1 us.\n")
        fh.write("# catalogue number | window start | window stop | time of the least range (s from the epoch) | "
                 "least range (m) | local minima in the window | relative speed there (m/s)\n")
        for num, a, b, when, least, n, speed in rows:
            fh.write("%05d %.3f %.3f %.5f %.4f %d %.3f\n" % (num, a, b, when, least, n, speed))


if __name__ == "__main__":
    main()
