#!/usr/bin/python3
"""The crossing-geometry close-approach reference, made once and checked in.

    /usr/bin/python3 tools/make_close_approach_crossings.py

A low-Earth primary with drag (51.6 deg) and a catalogue of seeded element sets over three
days from its epoch, propagated with python3-sgp4 (WGS-72):
- planted sets whose orbit plane is turned to pass through the primary's position at a chosen
  time of the three days, drawn from 98, 51 and 63 deg families and from planes a few degrees
  from the primary's (relative inclinations from about 3 to 80 deg and beyond), the node and
  mean anomaly fitted with scipy so that the pass misses by a chosen distance of 20 m to 4.5 km;
- background sets of the same families at nearby heights, at random nodes and anomalies.

Brute force: every pair sampled each 10 s over the three days, every local minimum under
150 km refined with scipy to 0.1 ms. Each minimum under 5 km is one conjunction.

Writes tests/data/catalog/crossings.tce (the primary first) and tests/data/catalog/crossings.txt.
"""
import math
import os
import sys

import numpy as np
from scipy.optimize import minimize, minimize_scalar
from sgp4.api import WGS72, Satrec, SatrecArray

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_close_approach_reference import EPOCH, OUT, RANGE_KM, checksum  # noqa: E402

DAYS = 3.0


def expo(x):
    """The element sets' implied-decimal exponent field: " 12345-4" for 0.12345e-4."""
    if x == 0:
        return " 00000-0"
    sign = "-" if x < 0 else " "
    e = int(math.floor(math.log10(abs(x)))) + 1
    m = int(round(abs(x) / 10.0 ** e * 1e5))
    if m >= 100000:
        m //= 10
        e += 1
    return "%s%05d%+d" % (sign, m, e)


def tle(num, inc, node, ecc, argp, ma, mm, bstar=0.0, ndot=0.0):
    l1 = "1 %05dU 24001A   %s %s  00000-0 %s 0  999" % (num, EPOCH, ("%.8f" % ndot).replace("0.", " .", 1)
                                                         if ndot >= 0 else ("%.8f" % ndot).replace("-0.", "-.", 1),
                                                         expo(bstar))
    l2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f    1" % (num, inc, node % 360, round(ecc * 1e7), argp % 360,
                                                              ma % 360, mm)
    l1 = l1[:68].ljust(68)
    l2 = l2[:68].ljust(68)
    return l1 + checksum(l1), l2 + checksum(l2)


def sat(lines):
    return Satrec.twoline2rv(lines[0], lines[1], WGS72)


PRIM = (1, 51.6, 120.0, 0.0008, 80.0, 10.0, 15.3, 1.2e-4, 0.00002)


def main():
    rng = np.random.default_rng(20261218)
    prim_lines = tle(*PRIM)
    ps = sat(prim_lines)
    jd0, fr0 = ps.jdsatepoch, ps.jdsatepochF

    def state(s, t):
        e, r, v = s.sgp4(jd0, fr0 + t / 86400.0)
        return np.array(r), np.array(v), e

    sets = [prim_lines]
    n = 2
    # planted passes: the candidate's plane holds the primary's position at time tc
    families = [98.0, 51.0, 63.0, "near", "any"]
    planted = 0
    while planted < 190:
        fam = families[planted % len(families)]
        tc = rng.uniform(0.02, DAYS - 0.02) * 86400.0
        r, v, _ = state(ps, tc)
        if fam == "near":
            inc = PRIM[1] + rng.choice([-1, 1]) * rng.uniform(2.0, 12.0)
        elif fam == "any":
            inc = rng.uniform(20.0, 110.0)
        else:
            inc = fam + rng.uniform(-0.5, 0.5)
        ir = math.radians(inc)
        x, y, z = r / np.linalg.norm(r)
        # sin(node) sin(i) x - cos(node) sin(i) y + cos(i) z = 0
        A, B, C = math.sin(ir) * x, -math.sin(ir) * y, math.cos(ir) * z
        rho = math.hypot(A, B)
        if rho < abs(C) + 1e-9:
            continue
        phi = math.atan2(B, A)
        node = math.asin(-C / rho) - phi if rng.random() < 0.5 else math.pi - math.asin(-C / rho) - phi
        # argument of latitude of the point in that plane
        cn, sn = math.cos(node), math.sin(node)
        u = math.atan2(z / math.sin(ir) if abs(math.sin(ir)) > 1e-9 else 0.0, x * cn + y * sn)
        mm = PRIM[6] + rng.uniform(-0.012, 0.012)
        ecc = rng.uniform(0.0001, 0.004)
        argp = rng.uniform(0.0, 360.0)
        nrad = mm * 2 * math.pi / 86400.0
        ma0 = math.degrees(u) - argp - math.degrees(nrad * tc)
        bstar = rng.choice([0.0, 0.0, 2e-5, 1e-4, 3e-4])
        target = math.exp(rng.uniform(math.log(20.0), math.log(4500.0))) / 1000.0

        def least(p):
            s = sat(tle(n, inc, math.degrees(node) + p[0], ecc, argp, ma0 + p[1], mm, bstar))
            f = lambda t: np.linalg.norm(state(ps, t)[0] - state(s, t)[0])
            res = minimize_scalar(f, bounds=(tc - 400.0, tc + 400.0), method="bounded", options={"xatol": 1e-3})
            return res.fun

        fit = minimize(lambda p: (least(p) - target) ** 2, [0.0, 0.0], method="Nelder-Mead",
                       options={"xatol": 1e-5, "fatol": 1e-6, "maxiter": 300})
        if least(fit.x) > RANGE_KM:
            continue
        sets.append(tle(n, inc, math.degrees(node) + fit.x[0], ecc, argp, ma0 + fit.x[1], mm, bstar))
        n += 1
        planted += 1
    # background: the same families near the primary's height
    for k in range(170):
        fam = [98.0, 51.0, 63.0, 28.5][k % 4]
        sets.append(tle(n, fam + rng.uniform(-1, 1), rng.uniform(0, 360), rng.uniform(0.0001, 0.01),
                        rng.uniform(0, 360), rng.uniform(0, 360), rng.uniform(14.8, 15.8),
                        rng.choice([0.0, 5e-5, 2e-4])))
        n += 1

    sats = [sat(s) for s in sets]
    t = np.arange(0.0, DAYS * 86400.0 + 1e-9, 10.0)
    jd = np.full(t.shape, jd0)
    fr = fr0 + t / 86400.0
    e0, r0, _ = SatrecArray(sats[:1]).sgp4(jd, fr)
    rows = []
    for lo in range(1, len(sats), 40):
        group = sats[lo:lo + 40]
        e, r, _ = SatrecArray(group).sgp4(jd, fr)
        for j, s in enumerate(group):
            if e[j].any() or e0[0].any():
                continue
            d = np.linalg.norm(r[j] - r0[0], axis=1)
            f = lambda x: np.linalg.norm(state(ps, x)[0] - state(s, x)[0])
            for m in range(1, len(t) - 1):
                if d[m] <= d[m - 1] and d[m] <= d[m + 1] and d[m] < 150.0:
                    res = minimize_scalar(f, bounds=(t[m - 1], t[m + 1]), method="bounded", options={"xatol": 1e-4})
                    if res.fun < RANGE_KM:
                        ra, va, _ = state(ps, res.x)
                        rb, vb, _ = state(s, res.x)
                        wa, wb = np.cross(ra, va), np.cross(rb, vb)
                        ir = math.degrees(math.acos(np.dot(wa, wb) / np.linalg.norm(wa) / np.linalg.norm(wb)))
                        rows.append((int(sets[lo + j][0][2:7]), float(res.x), res.fun * 1000.0, ir))
    with open(os.path.join(OUT, "crossings.tce"), "w") as fh:
        for a, b in sets:
            fh.write(a + "\n" + b + "\n")
    with open(os.path.join(OUT, "crossings.txt"), "w") as fh:
        fh.write("# python3-sgp4 (WGS-72), three days from the primary's epoch, 10 s samples, minima refined to 0.1 ms.\n")
        fh.write("# catalogue number | time of closest approach (s from the epoch) | miss distance (m) | "
                 "relative inclination (deg)\n")
        for num, when, miss, ir in sorted(rows):
            fh.write("%05d %.4f %.3f %.2f\n" % (num, when, miss, ir))


if __name__ == "__main__":
    main()
