#!/usr/bin/python3
"""Reference table for the lifetime theory's calendar and Sun longitude, from erfa.

Writes tests/data/lifetime/calendar.txt: year month day hour minute second, the Julian date
(cal2jd plus the day fraction), the date jd2cal gives back for it, and the Sun's geometric
ecliptic longitude of date in degrees (epv00, rotated by eqec06).
Also writes tests/data/lifetime/gauss9.txt: numpy's nine-point Gauss-Legendre rule mapped to
[0, 1] (node, weight per line, ascending nodes).
Run once: python3 tools/make_lifetime_reference.py
"""
import math
import os

import erfa
import numpy

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "lifetime", "calendar.txt")


def cases():
    out = []
    # month ends and leap days around the century years, where the leap rule matters
    for y in (1950, 1999, 2000, 2001, 2096, 2099, 2100, 2101, 2104, 2199, 2200):
        for (m, d) in ((1, 1), (2, 28), (3, 1), (12, 31)):
            out.append((y, m, d, 0, 0, 0.0))
        if y % 4 == 0 and (y % 100 != 0 or y % 400 == 0):
            out.append((y, 2, 29, 12, 0, 0.0))
    # a spread of dates and times over the whole span
    k = 0
    for y in range(1950, 2201, 3):
        m = 1 + (k * 5) % 12
        d = 1 + (k * 7) % 28
        out.append((y, m, d, (k * 5) % 24, (k * 13) % 60, (k * 17.25) % 60))
        k += 1
    return out


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# year month day hour minute second  jd  back(y m d fraction)  sun_longitude_deg\n")
        for (y, m, d, h, mi, s) in cases():
            d1, d2 = erfa.cal2jd(y, m, d)
            frac = h / 24.0 + mi / 1440.0 + s / 86400.0
            jd = d1 + d2 + frac
            by, bm, bd, bf = erfa.jd2cal(d1, d2 + frac)
            # geocentric Sun = minus the heliocentric Earth
            pvh, _ = erfa.epv00(d1, d2 + frac)
            x, yv, z = (-pvh[0][0], -pvh[0][1], -pvh[0][2])
            ra = math.atan2(yv, x)
            dec = math.atan2(z, math.hypot(x, yv))
            lon, _ = erfa.eqec06(d1, d2 + frac, ra, dec)
            f.write("%d %d %d %d %d %.4f %.10f %d %d %d %.12f %.8f\n" %
                    (y, m, d, h, mi, s, jd, by, bm, bd, bf, math.degrees(lon) % 360.0))


def gauss():
    x, w = numpy.polynomial.legendre.leggauss(9)
    with open(os.path.join(os.path.dirname(OUT), "gauss9.txt"), "w") as f:
        for a, b in zip((x + 1.0) / 2.0, w / 2.0):
            f.write("%.17g %.17g\n" % (a, b))


if __name__ == "__main__":
    main()
    gauss()
