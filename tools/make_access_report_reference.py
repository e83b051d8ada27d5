#!/usr/bin/python3
"""Access report reference over the 7-day facility-to-satellite case, from python3-skyfield
and python3-scipy.

Reads tests/data/access/fac_sat_access.txt (made by tools/make_access_reference.py) and
writes tests/data/access/fac_sat_report.txt:
  AER t az el range rate rate_lt delay   inside the first accesses, from a whole second 10 s
                               after the start to 10 s before the stop, every 60 s and at the
                               end: the satellite at t + d, the site at t, d the light time
                               iterated to convergence, az/el in the site's geodetic
                               east-north-up frame; rate is the range rate of the Earth-fixed
                               states at t (no light time), rate_lt d|rho|/dt under light time;
  EVENT i t_maxel maxel t_minrange minrange   per access, the culmination and the closest
                               approach refined with scipy's minimize_scalar (bounded, xatol
                               1e-4 s), under the same light time.

Run: /usr/bin/python3 tools/make_access_report_reference.py  (from the repository root)
"""
import math
import sys

import numpy as np
from scipy.optimize import minimize_scalar
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
EPOCH = (2008, 9, 20, 12, 0, 0)
C = 299792458.0
AER_ACCESSES = 4

ts = load.timescale()
sat = EarthSatellite(L1, L2, "ISS", ts)


def read_reference():
    site, acc = None, []
    with open("tests/data/access/fac_sat_access.txt") as f:
        for line in f:
            w = line.split()
            if not w or w[0].startswith("#"):
                continue
            if w[0] == "SITE":
                site = tuple(float(x) for x in w[1:4])
            elif w[0] == "ACCESS":
                acc.append((float(w[1]), float(w[2])))
    return site, acc


def when(sec):
    return ts.utc(EPOCH[0], EPOCH[1], EPOCH[2], EPOCH[3], EPOCH[4], EPOCH[5] + np.asarray(sec))


def states(sec):
    p, v = sat.at(when(sec)).frame_xyz_and_velocity(itrs)
    return p.m, v.m_per_s


def main():
    (lat, lon, alt), accesses = read_reference()
    site = wgs84.latlon(lat, lon, elevation_m=alt)
    site_pos = site.itrs_xyz.m
    phi, lam = math.radians(lat), math.radians(lon)
    up = np.array([math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi)])
    east = np.array([-math.sin(lam), math.cos(lam), 0.0])
    north = np.cross(up, east)

    def los(sec):
        d = 0.0
        for _ in range(50):
            p, v = states(sec + d)
            rho = p - site_pos
            nd = np.linalg.norm(rho) / C
            if abs(nd - d) < 1e-14:
                break
            d = nd
        return rho, v

    def aer(sec):
        rho, _ = los(sec)
        r = float(np.linalg.norm(rho))
        az = math.atan2(float(np.dot(rho, east)), float(np.dot(rho, north))) % (2 * math.pi)
        el = math.asin(float(np.dot(rho, up)) / r)
        return az, el, r

    def rate(sec):
        p, v = states(sec)
        rho = p - site_pos
        return float(np.dot(rho, v) / np.linalg.norm(rho))

    def rate_lt(sec):
        h = 1e-3
        return (aer(sec + h)[2] - aer(sec - h)[2]) / (2 * h)

    out = ["# Access report reference of the case of fac_sat_access.txt (skyfield ITRS states,",
           "# scipy minimize_scalar); written by tools/make_access_report_reference.py"]
    for i, (a, b) in enumerate(accesses[:AER_ACCESSES]):
        r0, r1 = math.ceil(a) + 10.0, math.floor(b) - 10.0
        out.append("WINDOW %d %.1f %.1f" % (i, r0, r1))
        t = r0
        times = []
        while t < r1 - 1e-6:
            times.append(t)
            t += 60.0
        times.append(r1)
        for t in times:
            az, el, r = aer(t)
            out.append("AER %.3f %.12f %.12f %.6f %.6f %.6f %.15e" % (t, az, el, r, rate(t), rate_lt(t), r / C))
    for i, (a, b) in enumerate(accesses):
        e = minimize_scalar(lambda s: -aer(s)[1], bounds=(a, b), method="bounded",
                            options={"xatol": 1e-4})
        r = minimize_scalar(lambda s: aer(s)[2], bounds=(a, b), method="bounded",
                            options={"xatol": 1e-4})
        te, tr = float(e.x), float(r.x)
        # A culmination at an end of the access is the end itself.
        for end in (a, b):
            if aer(end)[1] > aer(te)[1]:
                te = end
            if aer(end)[2] < aer(tr)[2]:
                tr = end
        out.append("EVENT %d %.4f %.12f %.4f %.6f" % (i, te, aer(te)[1], tr, aer(tr)[2]))
    with open("tests/data/access/fac_sat_report.txt", "w") as f:
        f.write("\n".join(out) + "\n")
    print(len(out), "lines")


if __name__ == "__main__":
    sys.exit(main())
