#!/usr/bin/python3
"""Pass events of a J2-secular orbit, found once with scipy root finding on the closed form
(mean anomaly, node and argument of periapsis moving at the first-order J2 rates, Keplerian
position and velocity of the current elements). Writes tests/data/passes/j2_events.txt:
one line per event, "<kind> <seconds from the element epoch>", kind one of
asc (argument of latitude through 0: inertial z rising), north, south (inertial velocity z
through 0 falling / rising), peri, apo (r . v through 0 rising / falling)."""
import math
import os
import numpy as np
from scipy.optimize import brentq

MU = 3.986004418e14
R = 6378137.0
J2 = 1.08262668e-3
RP, E, I, NODE, W, NU0 = 6900e3, 0.02, math.radians(50.0), math.radians(30.0), math.radians(40.0), math.radians(10.0)
SPAN, STEP = 86400.0, 60.0

a = RP / (1 - E)
p = (1 + E) * RP
nK = math.sqrt(MU / a ** 3)
beta = math.sqrt(1 - E * E)
P = p / R
s2 = math.sin(I) ** 2
Mdot = nK * (1 + 1.5 * J2 * beta * (1 - 1.5 * s2) / P ** 2)
Odot = -1.5 * Mdot * J2 * math.cos(I) / P ** 2
wdot = 1.5 * Mdot * J2 * (2 - 2.5 * s2) / P ** 2
h = math.sqrt(MU / p)


def true_to_mean(nu):
    Ecc = 2 * math.atan2(math.sqrt(1 - E) * math.sin(nu / 2), math.sqrt(1 + E) * math.cos(nu / 2))
    return Ecc - E * math.sin(Ecc)


def mean_to_true(M):
    Ecc = brentq(lambda x: x - E * math.sin(x) - M, M - 1.0, M + 1.0, xtol=1e-15)
    return 2 * math.atan2(math.sqrt(1 + E) * math.sin(Ecc / 2), math.sqrt(1 - E) * math.cos(Ecc / 2))


M0 = true_to_mean(NU0)


def state(t):
    M = M0 + Mdot * t
    nu = mean_to_true(M)
    w, O = W + wdot * t, NODE + Odot * t
    cO, sO, cw, sw, ci, si = math.cos(O), math.sin(O), math.cos(w), math.sin(w), math.cos(I), math.sin(I)
    Pv = np.array([cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si])
    Qv = np.array([-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si])
    r = p / (1 + E * math.cos(nu))
    pos = r * math.cos(nu) * Pv + r * math.sin(nu) * Qv
    vel = -h * math.sin(nu) * Pv + h * (E + math.cos(nu)) * Qv
    return pos, vel


funcs = {
    "asc": (lambda t: state(t)[0][2], +1),
    "north": (lambda t: state(t)[1][2], -1),
    "south": (lambda t: state(t)[1][2], +1),
    "peri": (lambda t: float(np.dot(*state(t))), +1),
    "apo": (lambda t: float(np.dot(*state(t))), -1),
}
grid = np.arange(0.0, SPAN + STEP / 2, STEP / 4)
events = []
for kind, (f, sense) in funcs.items():
    vals = [f(t) for t in grid]
    for k in range(len(grid) - 1):
        a0, b0 = vals[k], vals[k + 1]
        if (sense > 0 and a0 < 0 <= b0) or (sense < 0 and a0 > 0 >= b0):
            events.append((kind, brentq(f, grid[k], grid[k + 1], xtol=1e-9)))
events.sort(key=lambda x: x[1])
out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "passes", "j2_events.txt")
with open(out, "w") as fh:
    fh.write("# J2-secular orbit rp %.1f e %.3f i 50 node 30 w 40 nu 10 deg; mu %.9e R %.1f J2 %.8e\n"
             % (RP, E, MU, R, J2))
    for kind, t in events:
        fh.write("%s %.6f\n" % (kind, t))
