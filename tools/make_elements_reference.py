#!/usr/bin/python3
"""Writes tests/data/astro2/skyfield_classical.txt: Cartesian states and the
osculating classical elements that python3-skyfield (Debian) computes for them.

Run once by hand (apt-get install python3-skyfield); the tests read the table
and never need Python. Each line: mu x y z vx vy vz rp e i node w nu
(SI units, radians)."""
import math
import random
import sys

from skyfield.api import load
from skyfield.elementslib import OsculatingElements
from skyfield.units import Distance, Velocity

AU_M = 149597870700.0
DAY_S = 86400.0

ts = load.timescale(builtin=True)
t = ts.tt_jd(2451545.0)

MU_EARTH = 3.986004418e14
MU_SUN = 1.32712440018e20


def state(mu, rp, e, i, node, w, nu):
    p = rp * (1 + e)
    r = p / (1 + e * math.cos(nu))
    cO, sO, ci, si, cw, sw = (math.cos(node), math.sin(node), math.cos(i), math.sin(i),
                              math.cos(w), math.sin(w))
    P = (cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si)
    Q = (-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si)
    x, y = r * math.cos(nu), r * math.sin(nu)
    k = math.sqrt(mu / p)
    vx, vy = -k * math.sin(nu), k * (e + math.cos(nu))
    pos = [x * P[j] + y * Q[j] for j in range(3)]
    vel = [vx * P[j] + vy * Q[j] for j in range(3)]
    return pos, vel


def main():
    rnd = random.Random(4120)
    cases = []
    for mu, scale in ((MU_EARTH, 7.0e6), (MU_SUN, 1.5e11)):
        for e in (0.001, 0.05, 0.3, 0.7, 0.95, 1.3, 2.5):
            for _ in range(4):
                rp = scale * rnd.uniform(0.95, 3.0)
                i = rnd.uniform(0.05, math.pi - 0.05)
                node = rnd.uniform(0.0, 2 * math.pi)
                w = rnd.uniform(0.0, 2 * math.pi)
                if e < 1:
                    nu = rnd.uniform(0.0, 2 * math.pi)
                else:
                    lim = math.acos(-1 / e) * 0.8
                    nu = rnd.uniform(-lim, lim) % (2 * math.pi)
                cases.append((mu,) + state(mu, rp, e, i, node, w, nu))
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/astro2/skyfield_classical.txt"
    with open(out, "w") as f:
        f.write("# mu x y z vx vy vz rp e i node w nu (python3-skyfield %s OsculatingElements)\n"
                % __import__("skyfield").__version__)
        for mu, pos, vel in cases:
            mu_km = mu / 1e9
            el = OsculatingElements(Distance(m=pos), Velocity(km_per_s=[v / 1000 for v in vel]),
                                    t, mu_km)
            row = [mu] + pos + vel + [
                float(el.periapsis_distance.m), float(el.eccentricity),
                float(el.inclination.radians), float(el.longitude_of_ascending_node.radians),
                float(el.argument_of_periapsis.radians), float(el.true_anomaly.radians)]
            f.write(" ".join("%.17g" % v for v in row) + "\n")


main()
