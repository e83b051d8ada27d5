#!/usr/bin/python3
"""Reference table for the Lambert solver tests (run once; output checked in).

lambert_reference.txt: short-way, single-revolution arcs between two positions found by the
universal-variable formulation (Stumpff functions, the time equation solved for z with
scipy's brentq), independent of Battin's continued fractions.
  r1x r1y r1z r2x r2y r2z t mu v1x v1y v1z   (SI units)
"""
import math
import random
import numpy as np
from scipy.optimize import brentq

MU = 3.986004418e14


def stumpff(z):
    if z > 1e-8:
        s = math.sqrt(z)
        return (s - math.sin(s)) / s ** 3, (1 - math.cos(s)) / z
    if z < -1e-8:
        s = math.sqrt(-z)
        return (math.sinh(s) - s) / s ** 3, (math.cosh(s) - 1) / -z
    return 1 / 6 - z / 120 + z * z / 5040, 1 / 2 - z / 24 + z * z / 720


def solve(r1, r2, t, mu):
    m1, m2 = np.linalg.norm(r1), np.linalg.norm(r2)
    dth = math.acos(np.dot(r1, r2) / (m1 * m2))
    A = math.sin(dth) * math.sqrt(m1 * m2 / (1 - math.cos(dth)))

    def y(z):
        S, C = stumpff(z)
        return m1 + m2 + A * (z * S - 1) / math.sqrt(C)

    def F(z):
        S, C = stumpff(z)
        yz = y(z)
        return (yz / C) ** 1.5 * S + A * math.sqrt(yz) - math.sqrt(mu) * t

    hi = (2 * math.pi) ** 2 - 1e-6
    # the time equation holds only where y(z) > 0; F there runs from -sqrt(mu) t upwards
    lo = -4.0
    while y(lo) > 0 and lo > -1e3:
        lo *= 2
    if y(lo) <= 0:
        lo = brentq(y, lo, 0.0 if y(0.0) > 0 else hi, xtol=1e-14) + 1e-12
        while y(lo) <= 0:
            lo += 1e-9
    z = brentq(F, lo, hi, xtol=1e-15, rtol=4 * np.finfo(float).eps, maxiter=500)
    yz = y(z)
    f = 1 - yz / m1
    g = A * math.sqrt(yz / mu)
    return (r2 - f * r1) / g


def main():
    rng = random.Random(20261215)
    rows = []
    # Curtis, Example 5.2, in metres
    cases = [(np.array([5000e3, 10000e3, 2100e3]), np.array([-14600e3, 2500e3, 7000e3]), 3600.0)]
    while len(cases) < 24:
        m1 = rng.uniform(6.6e6, 4.2e7)
        m2 = rng.uniform(6.6e6, 4.2e7)
        u1 = np.array([rng.gauss(0, 1) for _ in range(3)])
        u1 /= np.linalg.norm(u1)
        w = np.array([rng.gauss(0, 1) for _ in range(3)])
        w -= np.dot(w, u1) * u1
        w /= np.linalg.norm(w)
        dth = rng.uniform(0.2, 3.0)
        r1 = m1 * u1
        r2 = m2 * (math.cos(dth) * u1 + math.sin(dth) * w)
        # from fast hyperbolic arcs to slow ellipses
        tmin = math.sqrt(((m1 + m2) / 2) ** 3 / MU) * 0.15
        t = rng.uniform(tmin, 8 * tmin)
        cases.append((r1, r2, t))
    for r1, r2, t in cases:
        mu = MU if len(rows) else 398600e9
        v = solve(r1, r2, t, mu)
        rows.append(" ".join("%.17g" % x for x in (*r1, *r2, t, mu, *v)))
    with open("tests/data/geom/lambert_reference.txt", "w") as out:
        out.write("# r1(3) r2(3) t mu v1(3), SI; made by tools/make_lambert_reference.py\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
