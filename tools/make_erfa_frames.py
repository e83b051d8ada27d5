#!/usr/bin/python3
"""Reference rotations for the coordinate-conversion tests, from Debian's python3-erfa.

tests/data/astro2/erfa_frames.txt, one line per UTC date:
  utc_jd M[9] P[9] NP[9] T[9]
  M  = R3(gmst82 + eqeq94) N P   J2000 to Earth-fixed (UT1 = UTC, no polar motion)
  P  = pmat76                    J2000 to mean of date
  NP = numat(obl80, nut80) P     J2000 to true of date
  T  = R3(eqeq94) N P            J2000 to mean equinox, true equator
Run once by hand; the tests read the table and never need Python.
"""
import os
import sys

import erfa
import numpy as np

UTC_DATES = [(1985, 7, 4, 0.5), (1999, 12, 31, 0.5), (2004, 3, 15, 0.75), (2012, 7, 1, 0.0),
             (2020, 2, 29, 0.6), (2031, 8, 9, 0.45)]


def rot_z(a):
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "data", "astro2", "erfa_frames.txt")
    lines = ["# utc_jd M[9] P[9] NP[9] T[9] (python3-erfa %s)" % erfa.__version__]
    for (y, m, d, f) in UTC_DATES:
        u1, u2 = erfa.dtf2d("UTC", y, m, d, 0, 0, 0.0)
        u2 += f
        a1, a2 = erfa.utctai(u1, u2)
        t1, t2 = erfa.taitt(a1, a2)
        P = erfa.pmat76(t1, t2)
        dpsi, deps = erfa.nut80(t1, t2)
        N = erfa.numat(erfa.obl80(t1, t2), dpsi, deps)
        ee = erfa.eqeq94(t1, t2)
        NP = N @ P
        M = rot_z(erfa.gmst82(u1, u2) + ee) @ NP
        T = rot_z(ee) @ NP
        vals = [u1 + u2] + [x for A in (M, P, NP, T) for x in A.ravel()]
        lines.append(" ".join("%.17g" % v for v in vals))
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


main()
