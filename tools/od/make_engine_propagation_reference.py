#!/usr/bin/python3
"""A day of a LEO orbit under point mass and J2 of the landed gravity field, with
python3-scipy's solve_ivp (DOP853) and python3-erfa's Earth orientation, as the reference
of the engine's propagation run.

The state is given in the true equator and equinox of the reference date (1 Jul 2007
00:00 UTC); it is carried in the J2000 mean frame of the IAU 1976 precession, with J2 about
the true pole of date (IAU 1976 precession and 1980 nutation, the full series; the
numerical propagator turns the field with its pole without polar motion, so the script does
too); time runs in TT. Written: tests/data/od/engine_propagation.txt, a header line
"state x y z vx vy vz" (m, m/s, true of the reference date) and per minute from 1 Jul 2007
12:00 UTC to 2 Jul 2007 12:00 UTC "t x y z vx vy vz" (seconds from the start; true equator
and equinox of each time). Run once by hand; the tests read the table and never need Python.
"""
import os
import sys

import erfa
import numpy as np
from scipy.integrate import solve_ivp


def read_grv(path):
    with open(path) as fh:
        lines = fh.read().split("\n")
    gm, r = float(lines[2]), float(lines[3])
    c20 = None
    for l in lines[5:]:
        w = l.split()
        if len(w) >= 3 and w[0] == "2" and w[1] == "0":
            c20 = float(w[2])
            break
    # the field's coefficients are normalised
    return gm, r, -c20 * np.sqrt(5.0)


def tt_of_utc(y, mo, d, h, mi, s):
    u1, u2 = erfa.dtf2d("UTC", y, mo, d, h, mi, s)
    a1, a2 = erfa.utctai(u1, u2)
    return erfa.taitt(a1, a2)


def np_matrix(t1, t2):
    """J2000 to true of date (IAU 1976 precession, 1980 nutation)."""
    P = erfa.pmat76(t1, t2)
    dpsi, deps = erfa.nut80(t1, t2)
    N = erfa.numat(erfa.obl80(t1, t2), dpsi, deps)
    return N @ P


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, "..", "..")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "data", "od", "engine_propagation.txt")
    gm, R, J2 = read_grv(os.path.join(root, "data", "PyxData", "CentralBodies", "Earth", "EGM96.grv"))
    ref1, ref2 = tt_of_utc(2007, 7, 1, 0, 0, 0.0)
    s1, s2 = tt_of_utc(2007, 7, 1, 12, 0, 0.0)
    r_ref = np.array([7000.0e3, 0.0, 0.0])
    v_ref = np.array([0.0, 6.0e3, 4.5e3])
    M = np_matrix(ref1, ref2)
    y0 = np.concatenate([M.T @ r_ref, M.T @ v_ref])

    def pole(t):
        return np_matrix(s1, s2 + t / 86400.0)[2]

    def f(t, y):
        r, v = y[:3], y[3:]
        u = pole(t)
        rr = np.dot(r, r)
        rn = np.sqrt(rr)
        z = np.dot(r, u)
        a = -gm * r / (rr * rn)
        k = -1.5 * J2 * gm * R * R / rr ** 2 / rn
        a += k * ((1.0 - 5.0 * z * z / rr) * r + 2.0 * z * u)
        return np.concatenate([v, a])

    ts = np.arange(0.0, 86400.0 + 1.0, 60.0)
    sol = solve_ivp(f, (0.0, 86400.0), y0, method="DOP853", t_eval=ts, rtol=1e-13, atol=1e-6)
    assert sol.success
    lines = ["# engine propagation reference: solve_ivp DOP853, point mass + J2 (GM %.10e, R %.4f, J2 %.12e), "
             "python3-scipy and python3-erfa %s" % (gm, R, J2, erfa.__version__),
             "state " + " ".join("%.17g" % x for x in list(r_ref) + list(v_ref))]
    for i, t in enumerate(ts):
        N = np_matrix(s1, s2 + t / 86400.0)
        r, v = N @ sol.y[:3, i], N @ sol.y[3:, i]
        lines.append("%.1f " % t + " ".join("%.17g" % x for x in list(r) + list(v)))
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


main()
