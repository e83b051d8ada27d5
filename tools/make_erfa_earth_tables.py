#!/usr/bin/python3
"""Reference tables for the Earth rotation and ephemeris tests, from Debian's python3-erfa.

tests/data/astro/erfa_earth_rotation.txt, one line per date:
  utc_jd tt_jd gmst82 obl80 dpsi80 deps80 eqeq94 P[9] M[9]
  gmst82 is taken with UT1 = UTC; P = pmat76(TT); M = R3(gmst82 + eqeq94) N P with
  N = numat(obl80, dpsi80, deps80): J2000 to Earth-fixed without polar motion.
tests/data/astro/erfa_ephemeris.txt, one line per date and body:
  tt_jd name x y z vx vy vz  (km, km/s, J2000 equator)
  EarthSSB, EarthSun (epv00), Mercury..Neptune heliocentric with EMB for the third planet
  (plan94), Moon geocentric (moon98). TDB is taken equal to TT.

usage: make_erfa_earth_tables.py [OUTPUT_DIR]
"""
import os
import sys

import erfa
import numpy as np

AU = 149597870.7  # km, the unit of epv00 and plan94
DAY = 86400.0

UTC_DATES = [
    (1962, 3, 1, 0.0), (1970, 6, 15, 0.25), (1972, 1, 1, 0.0), (1979, 12, 31, 0.999),
    (1985, 7, 4, 0.5), (1991, 2, 28, 0.1), (1999, 12, 31, 0.5), (2000, 1, 1, 0.5),
    (2000, 1, 1, 0.0), (2004, 3, 15, 0.75), (2008, 12, 31, 0.99998), (2012, 7, 1, 0.0),
    (2016, 11, 20, 0.3), (2020, 2, 29, 0.6), (2024, 5, 5, 0.05), (2031, 8, 9, 0.45),
    (2040, 1, 1, 0.9), (2050, 6, 30, 0.2), (2059, 10, 10, 0.7),
]
PLANETS = ["Mercury", "Venus", "EMB", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"]


def rot_z(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def tt_of_utc(y, m, d, f):
    u1, u2 = erfa.dtf2d("UTC", y, m, d, 0, 0, 0.0)
    u2 = u2 + f
    a1, a2 = erfa.utctai(u1, u2)
    t1, t2 = erfa.taitt(a1, a2)
    return u1 + u2, t1 + t2, (u1, u2), (t1, t2)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "data", "astro")
    os.makedirs(out, exist_ok=True)
    rot_lines = ["# utc_jd tt_jd gmst82 obl80 dpsi80 deps80 eqeq94 P[9] M[9] (python3-erfa %s)"
                 % erfa.__version__]
    eph_lines = ["# tt_jd body x y z vx vy vz (km, km/s; python3-erfa %s)" % erfa.__version__]
    for (y, m, d, f) in UTC_DATES:
        utc, tt, (u1, u2), (t1, t2) = tt_of_utc(y, m, d, f)
        gmst = erfa.gmst82(u1, u2)
        eps = erfa.obl80(t1, t2)
        dpsi, deps = erfa.nut80(t1, t2)
        ee = erfa.eqeq94(t1, t2)
        P = erfa.pmat76(t1, t2)
        N = erfa.numat(eps, dpsi, deps)
        M = rot_z(gmst + ee) @ N @ P
        vals = [utc, tt, gmst, eps, dpsi, deps, ee] + list(P.ravel()) + list(M.ravel())
        rot_lines.append(" ".join("%.17g" % v for v in vals))

        pvh, pvb = erfa.epv00(t1, t2)
        rows = [("EarthSSB", pvb), ("EarthSun", pvh)]
        for i, name in enumerate(PLANETS):
            rows.append((name, erfa.plan94(t1, t2, i + 1)))
        rows.append(("Moon", erfa.moon98(t1, t2)))
        for name, pv in rows:
            pv = np.array(pv.tolist() if hasattr(pv, "tolist") else pv, dtype=float).reshape(2, 3)
            p = pv[0] * AU
            v = pv[1] * AU / DAY
            eph_lines.append("%.17g %s %s" % (tt, name, " ".join("%.17g" % x for x in
                                                             list(p) + list(v))))
    with open(os.path.join(out, "erfa_earth_rotation.txt"), "w") as fh:
        fh.write("\n".join(rot_lines) + "\n")
    with open(os.path.join(out, "erfa_ephemeris.txt"), "w") as fh:
        fh.write("\n".join(eph_lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
