#!/usr/bin/python3
"""Access references of element-set satellites, from python3-skyfield and python3-scipy:
tests/data/access/sgp4_access_reference.txt.

Two cases the program propagates itself from the element set (its SGP4, Earth-fixed at UT1):
a slightly inclined geostationary satellite seen from a site near the edge of its coverage
(the elevation crosses the limit twice a day, slowly), and a Molniya orbit from 70 deg N.
Passes come from skyfield's find_events on its own geometry (ITRS with the polar motion of
the program's Earth orientation file, data/PyxData/CentralBodies/Earth/EOP.dat); each
rise and set is refined with scipy's brentq to 1 us on the elevation of the satellite at
t + d seen from the site at t, d the light time iterated to convergence, both positions
Earth-fixed.

Per case: CASE name, the two lines, SITE lat lon (deg) height (m), MINEL (deg), SPAN (s from
the element set's epoch), then ACCESS start stop (s from the epoch).

Run: /usr/bin/python3 tools/make_sgp4_access_reference.py
"""
import math
import os
import sys

import numpy as np
from scipy.optimize import brentq
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_sgp4_reference import tle  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "access",
                   "sgp4_access_reference.txt")
C = 299792458.0
ts = load.timescale(builtin=True)
EOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "PyxData", "CentralBodies",
                   "Earth", "EOP.dat")


def polar_motion_table():
    mjd, px, py = [], [], []
    with open(EOP) as f:
        for _ in range(int(f.readline())):
            w = f.readline().split()
            mjd.append(float(w[0]))
            px.append(float(w[1]))
            py.append(float(w[3]))
    return np.array(mjd) + 2400000.5, np.array(px), np.array(py)


ts.polar_motion_table = polar_motion_table()

# name, element set (as tools/make_sgp4_reference.py writes them), site, minimum elevation, span
GEO = ("geo", (2019, 9, 2, 18.0), 1.00273, 0.0003, 0.3, 90.0, 200.0, 180.0, 0.0, 0.0)
MOLNIYA = ("molniya", (2005, 2, 1, 1.0), 2.00563, 0.72, 63.4, 285.0, 270.0, 12.0, 1.0e-4, 0.0)


def case(el, lat, lon, alt, minel, span, f):
    name, *rest = el
    l1, l2 = tle(92000 + (name == "molniya"), *rest)
    sat = EarthSatellite(l1, l2, name, ts)
    site = wgs84.latlon(lat, lon, elevation_m=alt)
    site_pos = site.itrs_xyz.m
    phi, lam = math.radians(lat), math.radians(lon)
    up = np.array([math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi)])
    t0 = sat.epoch

    def pos(sec):
        return sat.at(t0 + sec / 86400.0).frame_xyz(itrs).m

    def elevation(sec):
        d = 0.0
        for _ in range(50):
            rho = pos(sec + d) - site_pos
            nd = np.linalg.norm(rho) / C
            if abs(nd - d) < 1e-13:
                break
            d = nd
        return math.degrees(math.asin(float(np.dot(rho, up)) / float(np.linalg.norm(rho)))) - minel

    times, events = sat.find_events(site, t0, t0 + span / 86400.0, altitude_degrees=minel)
    out, start = [], 0.0 if elevation(0.0) >= 0 else None
    for t, e in zip(times, events):
        if e == 1:
            continue
        s = (t - t0) * 86400.0
        w = 5.0
        while elevation(max(0.0, s - w)) * elevation(min(span, s + w)) > 0 and w < 4000:
            w *= 2
        x = brentq(elevation, max(0.0, s - w), min(span, s + w), xtol=1e-6, rtol=1e-15, maxiter=200)
        if e == 0:
            start = x
        elif start is not None:
            out.append((start, x))
            start = None
    if start is not None:
        out.append((start, span))
    f.write("CASE %s\n%s\n%s\n" % (name, l1, l2))
    f.write("SITE %.6f %.6f %.3f\nMINEL %.3f\nSPAN %.1f\n" % (lat, lon, alt, minel, span))
    for a, b in out:
        f.write("ACCESS %.6f %.6f\n" % (a, b))
    print(name, len(out), "accesses")
    return sat, site


def geo_site():
    """A site under the satellite's mean longitude where its mean elevation is 5.05 deg."""
    name, *rest = GEO
    l1, l2 = tle(92000, *rest)
    sat = EarthSatellite(l1, l2, name, ts)
    sub = wgs84.subpoint_of(sat.at(ts.tt_jd(sat.epoch.tt + np.linspace(0, 1, 25))))
    lon = float(np.degrees(np.arctan2(np.mean(np.sin(sub.longitude.radians)),
                                      np.mean(np.cos(sub.longitude.radians)))))
    def mean_el(lat):
        topo = (sat - wgs84.latlon(lat, lon)).at(ts.tt_jd(sat.epoch.tt + np.linspace(0, 1, 49)))
        return float(np.mean(topo.altaz()[0].degrees)) - 5.05
    return brentq(mean_el, 60.0, 80.0), lon


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    lat, lon = geo_site()
    with open(OUT, "w") as f:
        f.write("# Made by tools/make_sgp4_access_reference.py (skyfield find_events, brentq, light time).\n")
        case(GEO, round(lat, 4), round(lon, 4), 0.0, 5.0, 2 * 86400.0, f)
        case(MOLNIYA, 70.0, 30.0, 50.0, 5.0, 2 * 86400.0, f)
    print("wrote", OUT)


if __name__ == "__main__":
    main()
