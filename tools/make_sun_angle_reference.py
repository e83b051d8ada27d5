#!/usr/bin/python3
"""Reference table of the Sun elevation and beta angle tests, from Debian's python3-erfa.

The Sun as the program's Sun position gives it: the Earth's barycentric state from
eraEpv00 at TT (TDB taken as TT), the Sun at t - L with L the light time, iterated, and the
apparent direction d + L v_earth. Earth-fixed axes from eraC2t06a with UT1 and the pole
of data/PyxData/CentralBodies/Earth/EOP.dat, interpolated linearly at the TT Julian date
as the program does; sites on the WGS84 ellipsoid through eraGd2gc.

Writes one case per line:
  el   JD_UTC lat_deg lon_deg alt_m  elevation_rad
  beta JD_UTC rx ry rz vx vy vz      beta_rad      (J2000 state, m and m/s)

usage: make_sun_angle_reference.py [OUTPUT]
"""
import math
import os
import sys

import erfa
import numpy as np

AU = 149597870700.0
C = 299792458.0
DAY = 86400.0
HERE = os.path.dirname(os.path.abspath(__file__))
EOP = os.path.join(HERE, "..", "data", "PyxData", "CentralBodies", "Earth", "EOP.dat")
ARCSEC = 4.84813681109536e-6

SITES = [(40.4313, -4.2480, 834.0), (-33.93, 18.42, 10.0), (78.23, 15.39, 480.0),
         (0.0, 179.5, 0.0), (-77.85, 166.67, 2800.0)]
# Orbits as (radius, inclination, node) circular states, seen at argument of latitude 40 deg.
ORBITS = [(7078137.0, 98.2, 10.0), (6778137.0, 51.6, 200.0), (42164000.0, 0.05, 75.0)]


def read_eop():
    rows = []
    with open(EOP) as f:
        f.readline()
        for line in f:
            v = line.split()
            if len(v) >= 7:
                rows.append((float(v[0]) + 2400000.5, float(v[1]) * ARCSEC,
                             float(v[3]) * ARCSEC, float(v[5])))
    return rows


def interp(rows, jd):
    lo, hi = 0, len(rows) - 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if rows[mid][0] <= jd:
            lo = mid
        else:
            hi = mid
    a, b = rows[lo], rows[hi]
    f = (jd - a[0]) / (b[0] - a[0])
    return tuple(a[k] + (b[k] - a[k]) * f for k in (1, 2, 3))


def earth_state(t1, t2):
    pvh, pvb = erfa.epv00(t1, t2)
    eb = np.array(pvb[0]) * AU
    ev = np.array(pvb[1]) * AU / DAY
    sun_b = (np.array(pvb[0]) - np.array(pvh[0])) * AU
    return eb, ev, sun_b


def apparent_sun(t1, t2):
    eb, ev, _ = earth_state(t1, t2)
    L = 0.0
    for _ in range(10):
        _, _, sun_b = earth_state(t1, t2 - L / DAY)
        d = sun_b - eb
        nxt = np.linalg.norm(d) / C
        if abs(nxt - L) < 1e-9:
            L = nxt
            break
        L = nxt
    _, _, sun_b = earth_state(t1, t2 - L / DAY)
    return sun_b - eb + L * ev


def sun_frames(eop, utc):
    """The apparent Sun in J2000 and Earth-fixed axes at a UTC Julian date."""
    u1, u2 = math.floor(utc), utc - math.floor(utc)
    a1, a2 = erfa.utctai(u1, u2)
    t1, t2 = erfa.taitt(a1, a2)
    xp, yp, dut1 = interp(eop, t1 + t2)
    b1, b2 = erfa.utcut1(u1, u2, dut1)
    rc2t = np.array(erfa.c2t06a(t1, t2, b1, b2, xp, yp))
    sun = apparent_sun(t1, t2)
    return sun, rc2t @ sun


def site_elevation(sun_f, lat, lon, alt):
    """The Sun's elevation at a WGS84 site (degrees, metres) from its Earth-fixed direction."""
    site = np.array(erfa.gd2gc(1, math.radians(lon), math.radians(lat), alt))
    up = np.array([math.cos(math.radians(lat)) * math.cos(math.radians(lon)),
                   math.cos(math.radians(lat)) * math.sin(math.radians(lon)),
                   math.sin(math.radians(lat))])
    d = sun_f - site
    return math.asin(float(np.dot(up, d)) / np.linalg.norm(d))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        HERE, "..", "tests", "data", "geom", "sun_angle_reference.txt")
    eop = read_eop()
    lines = ["# Sun elevation and beta angle (python3-erfa %s); see tools/%s"
             % (erfa.__version__, os.path.basename(__file__))]
    start = 2459549.5  # 2021-12-01 00:00 UTC; no leap second in the year after it
    for k in range(40):
        utc = round(start + k * 9.1 + (k * 0.137) % 1.0, 6)
        sun, sun_f = sun_frames(eop, utc)
        for lat, lon, alt in SITES:
            el = site_elevation(sun_f, lat, lon, alt)
            lines.append("el %.9f %.6f %.6f %.3f %.15e" % (utc, lat, lon, alt, el))
        for r, inc, node in ORBITS:
            i, o, u = math.radians(inc), math.radians(node + 3.7 * k), math.radians(40.0)
            v = math.sqrt(3.986004418e14 / r)
            p = r * np.array([math.cos(o) * math.cos(u) - math.sin(o) * math.sin(u) * math.cos(i),
                              math.sin(o) * math.cos(u) + math.cos(o) * math.sin(u) * math.cos(i),
                              math.sin(u) * math.sin(i)])
            w = v * np.array([-math.cos(o) * math.sin(u) - math.sin(o) * math.cos(u) * math.cos(i),
                              -math.sin(o) * math.sin(u) + math.cos(o) * math.cos(u) * math.cos(i),
                              math.cos(u) * math.sin(i)])
            h = np.cross(p, w)
            beta = math.asin(float(np.dot(h, sun)) / (np.linalg.norm(h) * np.linalg.norm(sun)))
            lines.append("beta %.9f %.6f %.6f %.6f %.9f %.9f %.9f %.15e"
                         % (utc, p[0], p[1], p[2], w[0], w[1], w[2], beta))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", out, len(lines) - 1, "cases")


if __name__ == "__main__":
    main()
