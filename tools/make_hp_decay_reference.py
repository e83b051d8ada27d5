#!/usr/bin/python3
"""One day of a 400 km orbit under point-mass gravity and Harris-Priester drag from the
published mean-activity table, integrated by hand with Debian's python3-scipy (DOP853) and
the Sun from python3-erfa: tests/data/vorl/hp_decay_reference.txt.

The model as the propagator states it: exponential interpolation in height above the WGS 84
ellipsoid between the table's rows (the rows it skips lie on the exponential of their
neighbours), the bulge apex 30 degrees east of the Sun, rho = min + (max - min) ((1 + cos
psi) / 2)^3, and drag -0.5 rho Cd (A/m) |v_r| v_r on the velocity relative to an atmosphere
turning with the Earth. About the polar axis the lag, the height and the relative velocity
look the same in the inertial frame as in the Earth-fixed one, so the integration needs no
sidereal angle.

Output: the semi-major axis (from the energy) at the start and after one day (m).

Run: /usr/bin/python3 tools/make_hp_decay_reference.py
"""
import math
import os

import erfa
import numpy as np
from scipy.integrate import solve_ivp

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = os.path.join("shared", "data", "atmosphere", "harris-priester-mean-activity.txt")
TABLE = next(p for p in (os.path.join(HERE, "..", "..", NAME), os.path.join(HERE, "..", "..", "..", NAME))
             if os.path.isfile(p))
OUT = os.path.join(HERE, "..", "tests", "data", "vorl", "hp_decay_reference.txt")

GM = 3.986004415e14
OMEGA = 7.292115739433199e-05
B, E2 = 0.99664719 * 6378138.0, 0.0066943786651039
CD, AM = 2.0, 0.01
JD0 = 2451548.5  # 5 Jan 2000 0h UTC
R0 = np.array([6778137.0, 0.0, 0.0])
V0 = np.array([0.0, 4763.3, 6009.8])

rows = [tuple(map(float, l.split())) for l in open(TABLE) if l.strip() and not l.startswith("#")]
H = np.array([r[0] for r in rows]) * 1000.0
LMIN = np.log([r[1] for r in rows])
LMAX = np.log([r[2] for r in rows])
LAG = math.radians(30.0)


def sun_unit(t):
    pvh, _ = erfa.epv00(JD0 + (t + 64.184) / 86400.0, 0.0)
    s = -pvh[0]
    return s / np.linalg.norm(s)


def density(r, t):
    rn = np.linalg.norm(r)
    h = rn - B / math.sqrt(1 - E2 * (r[0] ** 2 + r[1] ** 2) / rn ** 2)
    lo = math.exp(np.interp(h, H, LMIN))
    hi = math.exp(np.interp(h, H, LMAX))
    s = sun_unit(t)
    apex = np.array([s[0] * math.cos(LAG) - s[1] * math.sin(LAG),
                     s[0] * math.sin(LAG) + s[1] * math.cos(LAG), s[2]])
    c = np.dot(r, apex) / rn
    return lo + (hi - lo) * ((1 + c) / 2) ** 3


def rhs(t, y):
    r, v = y[:3], y[3:]
    rn = np.linalg.norm(r)
    vr = v - np.cross([0, 0, OMEGA], r)
    acc = -GM * r / rn ** 3 - 0.5 * density(r, t) * CD * AM * np.linalg.norm(vr) * vr
    return np.concatenate([v, acc])


def sma(y):
    r, v = y[:3], y[3:]
    return -GM / (2 * (np.dot(v, v) / 2 - GM / np.linalg.norm(r)))


def main():
    sol = solve_ivp(rhs, (0, 86400.0), np.concatenate([R0, V0]), method="DOP853", rtol=1e-11,
                    atol=1e-6)
    a0, a1 = sma(sol.y[:, 0]), sma(sol.y[:, -1])
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# Made by tools/make_hp_decay_reference.py (scipy DOP853, erfa Sun): semi-major axis (m)\n")
        f.write("# of a 400 km orbit at the start and after one day, Harris-Priester mean activity,\n")
        f.write("# Cd 2, A/m 0.01 m^2/kg, point-mass gravity, from 5 Jan 2000 0h.\n")
        f.write("%.3f %.3f\n" % (a0, a1))
    print("wrote", OUT, a0, a1, a1 - a0)


if __name__ == "__main__":
    main()
