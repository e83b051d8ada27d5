#!/usr/bin/python3
"""The windows in which a bistatic radar's transmitter on the satellite sees its receiver on
the ground, from python3-skyfield, numpy and scipy.

The satellite is that of tools/make_radar_reference.py (the ISS elements whose day is
tests/data/access/iss_ecf.e), the receiver the site there (38 N, 77 W, 100 m, WGS84). The
two see each other while no point of the segment between them lies inside the WGS84
ellipsoid (in axes scaled by the semi-axes the ellipsoid is the unit sphere, and the
segment's nearest point to the centre has the closed form of a quadratic in the segment
parameter). Sampled every 10 s over the day from 20 Sep 2008 12:00 UTC, each change refined
with scipy's brentq to 1 us.

Writes tests/data/radar/xmt_los_reference.txt: "WINDOW start stop" (s from the epoch).
Run: /usr/bin/python3 tools/make_radar_xmt_los_reference.py  (from the repository root)
"""
import numpy as np
from scipy.optimize import brentq
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
LAT, LON, ALT = 38.0, -77.0, 100.0
A, F = 6378137.0, 1.0 / 298.257223563
B = A * (1.0 - F)
SPAN, STEP = 86400.0, 10.0

ts = load.timescale()
sat = EarthSatellite(L1, L2, "ISS", ts)
topos = wgs84.latlon(LAT, LON, elevation_m=ALT)
site = topos.itrs_xyz.m
scale = np.array([1.0 / A, 1.0 / A, 1.0 / B])


def clearance(sec):
    """Above 0 while the segment site-satellite stays outside the ellipsoid."""
    t = ts.utc(2008, 9, 20, 12, 0, sec)
    p = sat.at(t).frame_xyz(itrs).m
    u0 = site * scale
    w = (p - site) * scale
    s = min(max(-np.dot(u0, w) / np.dot(w, w), 0.0), 1.0)
    u = u0 + s * w
    return np.dot(u, u) - 1.0


def main():
    times = np.arange(0.0, SPAN + STEP / 2, STEP)
    g = [clearance(t) for t in times]
    edges = []
    for i in range(len(times) - 1):
        if (g[i] > 0) != (g[i + 1] > 0):
            edges.append(brentq(clearance, times[i], times[i + 1], xtol=1e-6))
    windows = []
    start = 0.0 if g[0] > 0 else None
    for e in edges:
        if start is None:
            start = e
        else:
            windows.append((start, e))
            start = None
    if start is not None:
        windows.append((start, SPAN))
    with open("tests/data/radar/xmt_los_reference.txt", "w") as f:
        f.write("# tools/make_radar_xmt_los_reference.py: the transmitter on the ISS sees the site's receiver\n")
        for a, b in windows:
            f.write("WINDOW %.6f %.6f\n" % (a, b))
    print(len(windows), "windows,", sum(b - a for a, b in windows), "s")


if __name__ == "__main__":
    main()
