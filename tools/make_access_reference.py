#!/usr/bin/python3
"""Facility-to-satellite access reference, from python3-skyfield and python3-scipy.

Writes, from one public LEO element set:
  tests/data/access/iss_ecf.e          the satellite's Earth-fixed states (skyfield's SGP4,
                                       ITRS without polar motion) every 60 s over 7 days, in
                                       the vehicle ephemeris file form, with a few exact
                                       mid-step states to check the interpolation against;
  tests/data/access/fac_sat_access.txt the access intervals of a WGS84 site to it under line
                                       of sight, elevation >= 10 deg and range <= 1313 km (which cuts about half the passes' ends).

Passes come from skyfield's find_events; each rise and set, and each range crossing, is
refined with scipy's brentq to 1 us, the satellite taken at t + d and the site at t, with
d the light time iterated to convergence (both positions Earth-fixed).

Run: /usr/bin/python3 tools/make_access_reference.py  (from the repository root)
"""
import math
import sys

import numpy as np
from scipy.optimize import brentq
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
EPOCH = (2008, 9, 20, 12, 0, 0)  # UTC; the scenario epoch, time 0 of the tables
EPOCH_TEXT = "20 Sep 2008 12:00:00.000000000"
SPAN = 7 * 86400.0
STEP = 60.0
LAT, LON, ALT = 38.0, -77.0, 100.0
MIN_EL = 10.0
MAX_RANGE = 1.313e6
C = 299792458.0

ts = load.timescale()
sat = EarthSatellite(L1, L2, "ISS", ts)
site = wgs84.latlon(LAT, LON, elevation_m=ALT)
site_pos = site.itrs_xyz.m
phi, lam = math.radians(LAT), math.radians(LON)
up = np.array([math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi)])


def when(sec):
    return ts.utc(EPOCH[0], EPOCH[1], EPOCH[2], EPOCH[3], EPOCH[4], EPOCH[5] + np.asarray(sec))


def states(sec):
    p, v = sat.at(when(sec)).frame_xyz_and_velocity(itrs)
    return p.m, v.m_per_s


def los(sec):
    """Vector from the site at t to the satellite at t + d."""
    d = 0.0
    for _ in range(50):
        p, _ = states(sec + d)
        rho = p - site_pos
        nd = np.linalg.norm(rho) / C
        if abs(nd - d) < 1e-13:
            break
        d = nd
    return rho


def elevation(sec):
    rho = los(sec)
    return math.degrees(math.asin(float(np.dot(rho, up)) / float(np.linalg.norm(rho))))


def slant(sec):
    return float(np.linalg.norm(los(sec)))


def refine(fn, a, b):
    return brentq(fn, a, b, xtol=1e-6, rtol=1e-15, maxiter=200)


def elevation_windows():
    t0, t1 = when(0.0), when(SPAN)
    times, events = sat.find_events(site, t0, t1, altitude_degrees=MIN_EL)
    secs = [(t - t0) * 86400.0 for t in times]
    f = lambda s: elevation(s) - MIN_EL
    out, start = [], 0.0 if f(0.0) >= 0 else None
    for s, e in zip(secs, events):
        if e == 1:
            continue
        a, b = max(0.0, s - 5.0), min(SPAN, s + 5.0)
        x = refine(f, a, b)
        if e == 0:
            start = x
        elif e == 2 and start is not None:
            out.append((start, x))
            start = None
    if start is not None:
        out.append((start, SPAN))
    return out


def range_windows():
    grid = np.arange(0.0, SPAN + 1e-9, 10.0)
    p, _ = states(grid)
    r = np.linalg.norm(p - site_pos[:, None], axis=0) - MAX_RANGE
    f = lambda s: MAX_RANGE - slant(s)
    out, start = [], 0.0 if r[0] <= 0 else None
    for i in range(1, len(grid)):
        if (r[i - 1] > 0) != (r[i] > 0):
            x = refine(f, grid[i - 1], grid[i])
            if r[i] <= 0:
                start = x
            else:
                out.append((start, x))
                start = None
    if start is not None:
        out.append((start, SPAN))
    return out


def intersect(a, b):
    out = []
    for s1, e1 in a:
        for s2, e2 in b:
            s, e = max(s1, s2), min(e1, e2)
            if s < e:
                out.append((s, e, "ElevationAngle" if s == s1 else "Range",
                            "ElevationAngle" if e == e1 else "Range"))
    return sorted(out)


def main():
    n = int(SPAN / STEP) + 1
    grid = np.arange(n) * STEP
    p, v = states(grid)
    mids = [STEP * (k + 0.5) for k in (17, 2000, 5555, 9999)]
    with open("tests/data/access/iss_ecf.e", "w") as f:
        f.write("pyx.v.4.0\n\n# ISS element set of 2008 (a public example set), skyfield SGP4, ITRS\n")
        f.write("# written by tools/make_access_reference.py\n")
        for m in mids:
            q, _ = states(m)
            f.write("# MID %.3f %.6f %.6f %.6f\n" % (m, q[0], q[1], q[2]))
        f.write("\nBEGIN Ephemeris\n\nNumberOfEphemerisPoints\t\t%d\n" % n)
        f.write("\nScenarioEpoch\t\t%s\n\nCentralBody\t\tEarth\n" % EPOCH_TEXT)
        f.write("\nEphemerisEcfTimePosVel\n\n")
        for i in range(n):
            f.write("%16.12le %16.12le %16.12le %16.12le %16.12le %16.12le %16.12le\n" %
                    (grid[i], p[0, i], p[1, i], p[2, i], v[0, i], v[1, i], v[2, i]))
        f.write("\nEND Ephemeris\n")
    el, rg = elevation_windows(), range_windows()
    acc = intersect(el, rg)
    with open("tests/data/access/fac_sat_access.txt", "w") as f:
        f.write("# Access of a WGS84 site to the satellite of iss_ecf.e (skyfield find_events,\n")
        f.write("# scipy brentq to 1 us); written by tools/make_access_reference.py\n")
        f.write("SITE %.6f %.6f %.3f\nMINEL %.6f\nMAXRANGE %.3f\n" % (LAT, LON, ALT, MIN_EL, MAX_RANGE))
        f.write("# passes above the minimum elevation: %d; range windows: %d\n" % (len(el), len(rg)))
        for s, e, ls, le in acc:
            f.write("ACCESS %.6f %.6f %s %s\n" % (s, e, ls, le))
    print("passes", len(el), "range windows", len(rg), "accesses", len(acc))


if __name__ == "__main__":
    sys.exit(main())
