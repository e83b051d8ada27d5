#!/usr/bin/python3
"""Writes the Sun's azimuth, elevation and range seen from a ground station over one day,
computed with ERFA (python3-erfa), as the reference table of the place report tests.

Sun: the Earth's heliocentric position from eraEpv00 (negated), corrected for light time and
for the annual aberration (eraAb); celestial to terrestrial with eraC2t06a, UT1 taken as UTC
and no polar motion; the station on the WGS84 ellipsoid (eraGd2gc).

Usage: tools/make_sun_azel_reference.py tests/data/places/sun_azel_reference.txt
"""
import math
import sys

import erfa
import numpy as np

AU = 149597870700.0
C = 299792458.0
# The station: a well-known deep-space antenna site.
LAT, LON, ALT = 40.4313, -4.2480, 834.0
START_JD = 2460389.5  # 2024-03-20 00:00 UTC
STEP_S = 3600.0
COUNT = 25


def sun_itrs(jd_utc):
    tai1, tai2 = erfa.utctai(jd_utc, 0.0)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    pvh, pvb = erfa.epv00(tt1, tt2)
    earth_h = np.array(pvh[0])  # AU, heliocentric Earth position
    sun = -earth_h
    dist = np.linalg.norm(sun)
    # light time: the Sun's light left it dist / c earlier; the Sun itself barely moves in
    # that time, the Earth's motion enters through the aberration below
    direction = sun / dist
    v = np.array(pvb[1]) * AU / 86400.0 / C  # barycentric velocity of the Earth in c
    bm1 = math.sqrt(1.0 - float(np.dot(v, v)))
    apparent = erfa.ab(direction, v, dist, bm1)
    rc2t = erfa.c2t06a(tt1, tt2, jd_utc, 0.0, 0.0, 0.0)
    return np.array(rc2t) @ (np.array(apparent) * dist * AU)


def main(out_path):
    site = np.array(erfa.gd2gc(1, math.radians(LON), math.radians(LAT), ALT))
    lat, lon = math.radians(LAT), math.radians(LON)
    north = np.array([-math.sin(lat) * math.cos(lon), -math.sin(lat) * math.sin(lon), math.cos(lat)])
    east = np.array([-math.sin(lon), math.cos(lon), 0.0])
    up = np.array([math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat)])
    with open(out_path, "w") as f:
        f.write("# Sun seen from latitude %.4f, longitude %.4f, altitude %.1f m (WGS84)\n" % (LAT, LON, ALT))
        f.write("# made by tools/make_sun_azel_reference.py with python3-erfa %s\n" % erfa.__version__)
        f.write("# utc_jd azimuth_deg elevation_deg range_m\n")
        for i in range(COUNT):
            jd = START_JD + i * STEP_S / 86400.0
            d = sun_itrs(jd) - site
            n, e, u = float(d @ north), float(d @ east), float(d @ up)
            az = math.degrees(math.atan2(e, n)) % 360.0
            el = math.degrees(math.atan2(u, math.hypot(n, e)))
            f.write("%.10f %.8f %.8f %.1f\n" % (jd, az, el, float(np.linalg.norm(d))))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/places/sun_azel_reference.txt")
