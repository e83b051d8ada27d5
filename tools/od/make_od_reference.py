#!/usr/bin/python3
"""Reference values for the orbit-determination extension tests, from Debian's independent
python3-skyfield and python3-erfa.

tests/data/od/od_reference.txt, lines of whitespace-separated numbers after a keyword:
  kep   x y z vx vy vz (m, m/s)  a e i node argp M (m, degrees; skyfield's
        osculating_elements_of with GM 398600.4418 km^3/s^2)
  nskep x y z vx vy vz  a h k p q lambda  (h = e sin(w + node), k = e cos(w + node),
        p = sin(i/2) sin(node), q = sin(i/2) cos(node), lambda = M + w + node, degrees)
  frame code x y z vx vy vz  X Y Z VX VY VZ: a state given in coordinate system `code`
        (11 true of the reference date 1 Jul 2007 00:00 UTC, 4 true of date) at
        1 Jul 2007 12:30 UTC and the same state Earth-fixed (erfa: R3(gmst82 + dpsi cos eps) N P,
        UT1 = UTC, no polar motion; the fixed velocity with the rotation rate 7.2921151467e-5 rad/s)
  station lat lon h  X Y Z  (degrees, m; skyfield's wgs84.latlon(...).itrs_xyz)
Run once by hand; the tests read the table and never need Python.
"""
import math
import os
import sys

import erfa
import numpy as np
from skyfield.api import load, wgs84
from skyfield.elementslib import osculating_elements_of
from skyfield.positionlib import ICRF
from skyfield.units import Distance, Velocity

GM = 398600.4418  # km^3/s^2
AU_KM = 149597870.700
DAY = 86400.0

STATES = [  # km, km/s
    (-2301.084801965506, 6254.942499444547, -2.27782063692, -5.929257428679, -2.17992588572, 3.69348126271),
    (7000.0, 0.0, 0.0, 0.0, 6.0, 4.5),
    (4000.0, -5000.0, 2500.0, 4.5, 3.0, -4.0),
    (42164.0, 100.0, 10.0, -0.0073, 3.0746, 0.01),
    (-9000.0, 3000.0, 6000.0, -2.0, -5.5, 1.5),
]


def elements(s):
    ts = load.timescale()
    t = ts.utc(2007, 7, 1, 12)
    pos = ICRF(np.array(s[:3]) / AU_KM, np.array(s[3:]) / AU_KM * DAY, t=t, center=399)
    el = osculating_elements_of(pos, gm_km3_s2=GM)
    return (el.semi_major_axis.km * 1000.0, float(el.eccentricity), el.inclination.degrees,
            el.longitude_of_ascending_node.degrees, el.argument_of_periapsis.degrees, el.mean_anomaly.degrees)


def rot_z(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def mats(y, mo, d, h, mi, sec):
    u1, u2 = erfa.dtf2d("UTC", y, mo, d, h, mi, sec)
    a1, a2 = erfa.utctai(u1, u2)
    t1, t2 = erfa.taitt(a1, a2)
    P = erfa.pmat76(t1, t2)
    dpsi, deps = erfa.nut80(t1, t2)
    N = erfa.numat(erfa.obl80(t1, t2), dpsi, deps)
    # the equation of the equinoxes without the 1994 terms, dpsi cos(eps), as the landed
    # Earth rotation takes it
    gast = erfa.gmst82(u1, u2) + dpsi * np.cos(erfa.obl80(t1, t2) + deps)
    return N @ P, rot_z(gast)


def fixed_of(code, r, v):
    # the fixed frame at 12:30; the velocity with the Earth's turning at the landed rate
    NP, R = mats(2007, 7, 1, 12, 30, 0.0)
    if code == 11:
        NPref, _ = mats(2007, 7, 1, 0, 0, 0.0)
        M = R @ NP @ NPref.T
    else:  # 4: the true frame of 12:30
        M = R
    X = M @ r
    w = np.array([0.0, 0.0, 7.2921151467e-5])
    return X, M @ v - np.cross(w, X)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "tests", "data", "od", "od_reference.txt")
    lines = ["# orbit-determination reference (python3-skyfield, python3-erfa %s)" % erfa.__version__]
    for s in STATES:
        cart = [x * 1000.0 for x in s]
        a, e, i, node, w, M = elements(s)
        lines.append("kep " + " ".join("%.17g" % x for x in cart + [a, e, i, node, w, M]))
        lp = math.radians(w + node)
        h, k = e * math.sin(lp), e * math.cos(lp)
        sh = math.sin(math.radians(i) / 2)
        p, q = sh * math.sin(math.radians(node)), sh * math.cos(math.radians(node))
        lam = (M + w + node) % 360.0
        lines.append("nskep " + " ".join("%.17g" % x for x in cart + [a, h, k, p, q, lam]))
    for code in (11, 4):
        for s in STATES[:3]:
            r, v = np.array(s[:3]) * 1000.0, np.array(s[3:]) * 1000.0
            R, V = fixed_of(code, r, v)
            lines.append("frame %d " % code + " ".join("%.17g" % x for x in list(r) + list(v) + list(R) + list(V)))
    for lat, lon, h in ((45.0, -75.0, 100.0), (-35.4, 148.98, 680.0), (0.0, 0.0, 0.0), (89.9, 10.0, 5000.0),
                        (19.8, -155.5, 4200.0)):
        xyz = wgs84.latlon(lat, lon, elevation_m=h).itrs_xyz.m
        lines.append("station %.17g %.17g %.17g " % (lat, lon, h) + " ".join("%.17g" % x for x in xyz))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


main()
