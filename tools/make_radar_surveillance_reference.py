#!/usr/bin/python3
"""Radar surveillance reference, from python3-skyfield and python3-numpy.

The satellite of tools/make_radar_reference.py (its iss_ecf.e is the satellite's table in the
tests) seen by three facility radars of different peak powers, each with a constant main-lobe
gain over the whole sky, wavelength 0.1 m, pulse 1e-7 s, PRF 1000 Hz, noise figure 1 dB, a
0 dBsm target, the perfect integrator towards a 16 dB goal, no rain or gas losses.

At every minute of the first day, for each radar whose line of sight to the satellite passes
above the WGS84 ellipsoid:
  snr1  = Pt + 2G + 10 log10(lambda^2 / ((4 pi)^3 R^4)) - (k + 10 log10(T0 F / tau))
  dwell = integration time + 2 R / c, the integration time tau when snr1 reaches the goal,
          else (m - 1) / PRF + tau with m = ceil(10^((goal - snr1) / 10)) pulses
(R the range at the time, both ends Earth-fixed). A time where a line of sight passes within
200 m of the ellipsoid, or where two radars' values lie within 1e-4 dB (snr1) or 1e-6
relative (dwell) of each other, is marked ambiguous: the order there is not the test's.

Writes tests/data/radar/radar_surveillance_reference.txt:
  RADAR name lat lon alt power      the three radars (degrees, metres, dBW)
  T t flag v1 v2 v3 d1 d2 d3        snr1 and dwell of each radar (NA where it does not see
                                    the satellite); flag 1 for an ambiguous time
  S1 t snr                          the first radar's snr1 at every whole second it sees the
                                    satellite (the command file test's rows)

Run: /usr/bin/python3 tools/make_radar_surveillance_reference.py  (from the repository root)
"""
import math
import sys

import numpy as np
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
EPOCH = (2008, 9, 20, 12, 0, 0)
RADARS = [("r1", 38.0, -77.0, 100.0, 40.0), ("ra", 40.0, -80.0, 0.0, 45.0), ("rb", 35.0, -75.0, 50.0, 50.0)]
C = 299792458.0
GAIN, LAMBDA, TAU, NF, PRF, GOAL = 30.0, 0.1, 1.0e-7, 1.0, 1000.0, 16.0
K_DB = -228.601209  # the system's Boltzmann constant in dB(W/(K Hz))
T0 = 290.0
NMAX = 2147483647


def noise_db():
    return K_DB + 10 * math.log10(T0 * 10 ** (NF / 10.0)) + 10 * math.log10(1.0 / TAU)


def snr1(power, r):
    return power + 2 * GAIN + 10 * math.log10(LAMBDA ** 2 / ((4 * math.pi) ** 3 * r ** 4)) - noise_db()


def dwell(s, r):
    if s > GOAL:
        t = TAU
    else:
        m = min(math.ceil(10 ** ((GOAL - s) / 10.0)), NMAX)
        t = (m - 1) / PRF + TAU
    return t + 2 * r / C


def ambiguous(values, tol, relative):
    vs = sorted(v for v in values if v is not None)
    for a, b in zip(vs, vs[1:]):
        if abs(b - a) <= (tol * max(abs(a), abs(b)) if relative else tol):
            return True
    return False


def clearance(site, p):
    """How far (m) the segment from the site to each point passes above the ellipsoid, in the
    coordinates where the ellipsoid is a sphere of the equatorial radius; +inf where the
    segment's nearest point is one of its ends."""
    a, f = 6378137.0, 1 / 298.257223563
    k = np.array([1.0, 1.0, 1.0 / (1.0 - f)])[:, None]
    s0 = (site[:, None] * k) * np.ones_like(p)
    d = p * k - s0
    t = -(s0 * d).sum(0) / (d * d).sum(0)
    inner = (t > 0) & (t < 1)
    near = s0 + np.clip(t, 0, 1) * d
    out = np.linalg.norm(near, axis=0) - a
    return np.where(inner, out, np.inf)


def main():
    ts = load.timescale()
    sat = EarthSatellite(L1, L2, "ISS", ts)
    grid = np.arange(0.0, 86400.0 + 1e-9, 60.0)
    t = ts.utc(EPOCH[0], EPOCH[1], EPOCH[2], EPOCH[3], EPOCH[4], EPOCH[5] + grid)
    p = sat.at(t).frame_xyz(itrs).m
    rows = []
    for name, lat, lon, alt, power in RADARS:
        site = wgs84.latlon(lat, lon, elevation_m=alt).itrs_xyz.m
        phi, lam = math.radians(lat), math.radians(lon)
        rho = p - site[:, None]
        r = np.linalg.norm(rho, axis=0)
        rows.append((power, r, clearance(site, p)))
    out = open("tests/data/radar/radar_surveillance_reference.txt", "w")
    out.write("# the satellite of tests/data/access/iss_ecf.e seen by three facility radars;\n")
    out.write("# written by tools/make_radar_surveillance_reference.py (skyfield SGP4, ITRS)\n")
    for name, lat, lon, alt, power in RADARS:
        out.write("RADAR %s %.6f %.6f %.3f %.3f\n" % (name, lat, lon, alt, power))
    seen = 0
    for i, sec in enumerate(grid):
        snrs, dwells, edge = [], [], False
        for power, r, el in rows:
            if abs(el[i]) < 200.0:
                edge = True
            if el[i] > 0:
                s = snr1(power, float(r[i]))
                snrs.append(s)
                dwells.append(dwell(s, float(r[i])))
            else:
                snrs.append(None)
                dwells.append(None)
        flag = 1 if edge or ambiguous(snrs, 1e-4, False) or ambiguous(dwells, 1e-6, True) else 0
        seen += any(s is not None for s in snrs)
        cells = ["NA" if v is None else "%.9f" % v for v in snrs] + ["NA" if v is None else "%.9e" % v for v in dwells]
        out.write("T %.1f %d %s\n" % (sec, flag, " ".join(cells)))
    name, lat, lon, alt, power = RADARS[0]
    site = wgs84.latlon(lat, lon, elevation_m=alt).itrs_xyz.m
    secs = np.arange(0.0, 86400.0 + 1e-9, 1.0)
    ts1 = ts.utc(EPOCH[0], EPOCH[1], EPOCH[2], EPOCH[3], EPOCH[4], EPOCH[5] + secs)
    p1 = sat.at(ts1).frame_xyz(itrs).m
    r1 = np.linalg.norm(p1 - site[:, None], axis=0)
    clear = clearance(site, p1)
    ones = 0
    for i, sec in enumerate(secs):
        if clear[i] > 200.0:
            out.write("S1 %.1f %.9f\n" % (sec, snr1(power, float(r1[i]))))
            ones += 1
    out.close()
    print("times", len(grid), "with a radar in view", seen, "seconds of the first radar", ones)


if __name__ == "__main__":
    sys.exit(main())
