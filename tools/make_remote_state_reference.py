#!/usr/bin/env python3
"""Element conversions for the vehicle state commands, made once with python3-scipy:
tests/data/remote/state_reference.txt.

Each row: a name, the classical elements (a km, e, i, argument of periapsis, right ascension
of the node, mean anomaly in degrees), the Cartesian state they give (km, km/s, inertial), and
the equinoctial elements (a km, h, k, p, q, mean longitude in degrees, direction word).
Kepler's equation is solved with scipy's bracketing root finder.

Run: /usr/bin/python3 tools/make_remote_state_reference.py
"""
import math, os
from scipy.optimize import brentq

GM = 398600.4418  # km^3/s^2, the Earth's value in PyxData/CentralBodies/Earth
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "remote")

ORBITS = [
    ("leo", 7000.0, 0.001, 28.5, 30.0, 40.0, 50.0),
    ("molniya", 26600.0, 0.7, 63.4, 270.0, 120.0, 10.0),
    ("sunsync", 7200.0, 0.05, 98.7, 90.0, 300.0, 200.0),
    ("geo", 42164.0, 0.0002, 0.5, 10.0, 20.0, 30.0),
    ("negative", 8000.0, 0.2, 45.0, 350.0, -170.0, -90.0),
]


def cartesian(a, e, i, w, node, M):
    E = brentq(lambda E: E - e * math.sin(E) - M, M - 1.0 - e, M + 1.0 + e, xtol=1e-15)
    nu = 2.0 * math.atan2(math.sqrt(1 + e) * math.sin(E / 2), math.sqrt(1 - e) * math.cos(E / 2))
    p = a * (1 - e * e)
    r = p / (1 + e * math.cos(nu))
    pq = (r * math.cos(nu), r * math.sin(nu), 0.0)
    s = math.sqrt(GM / p)
    vq = (-s * math.sin(nu), s * (e + math.cos(nu)), 0.0)
    cO, sO, cw, sw, ci, si = math.cos(node), math.sin(node), math.cos(w), math.sin(w), math.cos(i), math.sin(i)
    R = ((cO * cw - sO * sw * ci, -cO * sw - sO * cw * ci, sO * si),
         (sO * cw + cO * sw * ci, -sO * sw + cO * cw * ci, -cO * si),
         (sw * si, cw * si, ci))
    rot = lambda x: tuple(sum(R[k][j] * x[j] for j in range(3)) for k in range(3))
    return rot(pq) + rot(vq)


def equinoctial(a, e, i, w, node, M):
    I = 1.0 if i <= math.pi / 2 else -1.0
    P = I * node + w
    t = math.tan(i / 2) if I > 0 else 1.0 / math.tan(i / 2)
    lam = math.degrees(P + M) % 360.0
    return (a, e * math.sin(P), e * math.cos(P), t * math.sin(node), t * math.cos(node), lam,
            "POSIGRADE" if I > 0 else "RETROGRADE")


def main():
    with open(os.path.join(HERE, "state_reference.txt"), "w") as f:
        f.write("# Made by tools/make_remote_state_reference.py with python3-scipy (GM %.7f km^3/s^2).\n" % GM)
        f.write("# name | a e i aop raan ma (km, deg) | x y z vx vy vz (km, km/s) | a h k p q lambda dir\n")
        for name, a, e, i, w, node, M in ORBITS:
            rad = [math.radians(x) for x in (i, w, node, M)]
            c = cartesian(a, e, *rad)
            q = equinoctial(a, e, *rad)
            f.write("%s | %.6f %.6f %.6f %.6f %.6f %.6f | %s | %.6f %.12f %.12f %.12f %.12f %.9f %s\n" % (
                name, a, e, i, w, node, M, " ".join("%.9f" % x for x in c), *q))


if __name__ == "__main__":
    main()
