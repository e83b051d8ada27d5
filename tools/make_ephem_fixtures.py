#!/usr/bin/python3
"""Ephemeris-file fixtures for the vehicle ephemeris tests, from Debian's python3-pyproj and
python3-erfa.

One known trajectory, a circular inclined orbit in J2000, is written in every data form of
the PyxPL format, in the RuvovEzav format, and as the Earth-fixed truth:
  truth.txt          t x y z vx vy vz in the Earth-fixed frame (m, m/s)
  <form>.e           the same states in that form
  ruvov.txt          time, geodetic latitude and longitude (deg), altitude (nmi)
The Earth-fixed frame is R3(gmst82 + dpsi cos eps) N80 P76 of erfa with UT1 = UTC and no
polar motion (the equation of the equinoxes without its two node terms, as the program's
sidereal model); geodetic coordinates are pyproj's WGS84 (EPSG:4979 to EPSG:4978).
Run once by hand; the tests read the files and never need Python.
"""
import math
import os
import sys

import erfa
import numpy as np
import pyproj

EPOCH = (2007, 7, 1, 12, 0, 0.0)  # the scenario epoch of the vehicle tests
EPOCH_TEXT = "1 Jul 2007 12:00:00.000"
STEP = 60.0
COUNT = 41
A = 7000e3
INC = math.radians(51.6)
RAAN = math.radians(30.0)
GM = 3.986004418e14
WGS84_A = 6378137.0
WGS84_F = 1 / 298.257223563
W_EARTH = 7.2921151467e-5  # the program's Earth rotation rate (rad/s)
NMI = 1852.0


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def j2000_to_fixed(t):
    u1, u2 = erfa.dtf2d("UTC", *EPOCH)
    u2 += t / 86400.0
    a1, a2 = erfa.utctai(u1, u2)
    t1, t2 = erfa.taitt(a1, a2)
    dpsi, deps = erfa.nut80(t1, t2)
    eps = erfa.obl80(t1, t2)
    n_p = erfa.numat(eps, dpsi, deps) @ erfa.pmat76(t1, t2)
    return rot_z(erfa.gmst82(u1, u2) + dpsi * math.cos(eps + deps)) @ n_p


def inertial_state(t):
    n = math.sqrt(GM / A ** 3)
    u = n * t
    p = np.array([A * math.cos(u), A * math.sin(u), 0.0])
    v = np.array([-A * n * math.sin(u), A * n * math.cos(u), 0.0])
    r_i = np.array([[1, 0, 0], [0, math.cos(INC), -math.sin(INC)],
                    [0, math.sin(INC), math.cos(INC)]])
    r_o = np.array([[math.cos(RAAN), -math.sin(RAAN), 0], [math.sin(RAAN), math.cos(RAAN), 0],
                    [0, 0, 1]])
    m = r_o @ r_i
    return m @ p, m @ v


def fixed_state(t, ri, vi):
    m = j2000_to_fixed(t)
    w = np.array([0.0, 0.0, W_EARTH])
    r = m @ ri
    return r, m @ vi - np.cross(w, r)


def geodetic_rates(lat, lon, h, v):
    # d(x, y, z)/d(lat, lon, h) on the ellipsoid, inverted
    e2 = WGS84_F * (2 - WGS84_F)
    sl, cl, so, co = math.sin(lat), math.cos(lat), math.sin(lon), math.cos(lon)
    n = WGS84_A / math.sqrt(1 - e2 * sl * sl)
    m = WGS84_A * (1 - e2) / (1 - e2 * sl * sl) ** 1.5
    j = np.array([[-(m + h) * sl * co, -(n + h) * cl * so, cl * co],
                  [-(m + h) * sl * so, (n + h) * cl * co, cl * so],
                  [(m + h) * cl, 0.0, sl]])
    return np.linalg.solve(j, v)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "data", "vehicles", "ephem")
    os.makedirs(out, exist_ok=True)
    to_lla = pyproj.Transformer.from_crs("EPSG:4978", "EPSG:4979")
    to_cart = pyproj.Transformer.from_crs("EPSG:4979", "EPSG:4978")
    rows = {k: [] for k in ("truth", "ecf", "eci", "llr", "llrpos", "lla", "llapos", "gllr",
                             "gllrpos", "xyz", "ruvov", "j2000")}
    for i in range(COUNT):
        t = i * STEP
        ri, vi = inertial_state(t)
        r, v = fixed_state(t, ri, vi)
        rows["truth"].append([t, *r, *v])
        rows["ecf"].append([t, *r, *v])
        rows["eci"].append([t, *ri, *vi])
        rows["j2000"].append([t, *ri, *vi])
        rad = float(np.linalg.norm(r))
        clat = math.asin(r[2] / rad)
        lon = math.atan2(r[1], r[0])
        rho2 = r[0] ** 2 + r[1] ** 2
        londot = (r[0] * v[1] - r[1] * v[0]) / rho2
        raddot = float(r @ v) / rad
        clatdot = (v[2] - raddot * math.sin(clat)) / (rad * math.cos(clat))
        rows["llr"].append([t, math.degrees(clat), math.degrees(lon), rad, math.degrees(clatdot),
                            math.degrees(londot), raddot])
        rows["llrpos"].append([t, math.degrees(clat), math.degrees(lon), rad])
        glat, glon, h = to_lla.transform(r[0], r[1], r[2])
        # the inverse leaves millimetres at this height: refine it against the forward map
        for _ in range(3):
            fx, fy, fz = to_cart.transform(glat, glon, h)
            d = geodetic_rates(math.radians(glat), math.radians(glon), h,
                               np.array([r[0] - fx, r[1] - fy, r[2] - fz]))
            glat += math.degrees(d[0])
            glon += math.degrees(d[1])
            h += d[2]
        dlat, dlon, dh = geodetic_rates(math.radians(glat), math.radians(glon), h, v)
        rows["lla"].append([t, glat, glon, h, math.degrees(dlat), math.degrees(dlon), dh])
        rows["llapos"].append([t, glat, glon, h])
        rows["gllr"].append([t, glat, glon, rad, math.degrees(dlat), math.degrees(dlon), raddot])
        rows["gllrpos"].append([t, glat, glon, rad])
        rows["xyz"].append([t, *r])
        rows["ruvov"].append([t, glat, glon, h / NMI])

    def num(x):
        return "%.17g" % x

    def write(name, text):
        with open(os.path.join(out, name), "w") as fh:
            fh.write(text)

    head = ("# python3-erfa %s, python3-pyproj %s\n" % (erfa.__version__, pyproj.__version__))
    write("truth.txt", head + "".join(" ".join(num(x) for x in r) + "\n" for r in rows["truth"]))
    forms = [("ecf.e", "EphemerisEcfTimePosVel", "ecf", ""),
             ("eci.e", "EphemerisEciTimePosVel", "eci", ""),
             ("j2000.e", "EphemerisTimePosVel", "j2000", "CoordinateSystem J2000\n"),
             ("llr.e", "EphemerisLLRTimePosVel", "llr", ""),
             ("llrpos.e", "EphemerisLLRTimePos", "llrpos", ""),
             ("lla.e", "EphemerisLLATimePosVel", "lla", ""),
             ("llapos.e", "EphemerisLLATimePos", "llapos", "InterpolationOrder 7\n"),
             ("gllr.e", "EphemerisGeodeticLLRTimePosVel", "gllr", ""),
             ("gllrpos.e", "EphemerisGeodeticLLRTimePos", "gllrpos", "")]
    for fname, keyword, key, extra in forms:
        body = "".join(" ".join(num(x) for x in r) + "\n" for r in rows[key])
        write(fname, "pyx.v.4.0\n" + head + "BEGIN Ephemeris\n"
              "NumberOfEphemerisPoints %d\nScenarioEpoch %s\n%s%s\n%sEND Ephemeris\n"
              % (COUNT, EPOCH_TEXT, extra, keyword, body))
    body = "".join(" ".join(num(x) for x in r) + "\n" for r in rows["xyz"])
    write("xyz.e", "pyx.v.4.0\n" + head + "BEGIN Ephemeris\nScenarioEpoch %s\nEphemeris %d\n%s"
          "END Ephemeris\n" % (EPOCH_TEXT, COUNT, body))
    body = "".join(" ".join(num(x) for x in r) + "\n" for r in rows["ruvov"])
    write("ruvov.txt", head + "BEGIN Ephemeris\nEphemeris %d\n%sEND Ephemeris\n" % (COUNT, body))


main()
