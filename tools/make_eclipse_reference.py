#!/usr/bin/python3
"""Eclipse references on a spherical Earth, computed once and checked in as
tests/data/eclipse/reference.txt:

cone   <kind> <t>            penumbra/umbra entry and exit of a circular equatorial orbit with
                             the Sun fixed in its plane: the separation of the two disc centres
                             seen from the object equals alpha_b + alpha_s (penumbra) or
                             alpha_b - alpha_s (umbra), found with scipy's brentq
sun    <t> <x> <y> <z>       the Sun from the Earth (ERFA epv00, ICRS, m) every 600 s of the day
lit    <t> <after>           skyfield's sunlit test (intersect_line_and_sphere, as is_sunlit
                             uses it) changing on the inclined orbit; after: 1 lit afterwards
disc   <as> <ab> <sep> <pct> visible percentage of the Sun's disc behind the body's disc, by
                             numerical integration of the overlap of the two discs
"""
import math
import os

import erfa
import numpy as np
from scipy.integrate import quad
from scipy.optimize import brentq
from skyfield.geometry import intersect_line_and_sphere

MU, R, RS, AU = 3.986004418e14, 6378137.0, 6.96e8, 1.495978707e11
out = []

# ---- cone shadows, circular equatorial orbit, Sun fixed at +x
r = 7000e3
n = math.sqrt(MU / r ** 3)
S = np.array([AU, 0.0, 0.0])


def pos_eq(t):
    return np.array([r * math.cos(n * t), r * math.sin(n * t), 0.0])


def sep_minus(t, umbra):
    p = pos_eq(t)
    to_sun, to_body = S - p, -p
    cos_s = np.dot(to_sun, to_body) / (np.linalg.norm(to_sun) * np.linalg.norm(to_body))
    sep = math.acos(max(-1.0, min(1.0, cos_s)))
    a_s = math.asin(RS / np.linalg.norm(to_sun))
    a_b = math.asin(R / np.linalg.norm(to_body))
    return sep - ((a_b - a_s) if umbra else (a_b + a_s))


half = math.pi / n
for umbra, kind in ((False, "penumbra"), (True, "umbra")):
    t_in = brentq(sep_minus, half * 0.5, half, args=(umbra,), xtol=1e-9)
    t_out = brentq(sep_minus, half, half * 1.5, args=(umbra,), xtol=1e-9)
    out.append("cone %s_in %.6f" % (kind, t_in))
    out.append("cone %s_out %.6f" % (kind, t_out))

# ---- skyfield's sunlit test on an inclined circular orbit, Sun from ERFA
JD0 = 2460370.5  # 2024-03-01 0h TT
r2, inc, node = 6778e3, math.radians(51.6), math.radians(20.0)
n2 = math.sqrt(MU / r2 ** 3)


def pos_inc(t):
    u = n2 * t
    x, y = r2 * math.cos(u), r2 * math.sin(u)
    return np.array([x * math.cos(node) - y * math.cos(inc) * math.sin(node),
                     x * math.sin(node) + y * math.cos(inc) * math.cos(node),
                     y * math.sin(inc)])


def sun_at(t):
    pvh, pvb = erfa.epv00(JD0, t / 86400.0)
    return -np.array(pvh[0]) * AU


for t in np.arange(0.0, 86400.0 + 1.0, 600.0):
    s = sun_at(t)
    out.append("sun %.1f %.6f %.6f %.6f" % (t, s[0], s[1], s[2]))


def sunlit(t):
    p = pos_inc(t)
    earth_m = -p
    sun_m = sun_at(t) + earth_m
    near, far = intersect_line_and_sphere(sun_m, earth_m, R)
    return bool(np.nan_to_num(far) <= 0)


grid = np.arange(0.0, 86400.0 + 1.0, 10.0)
states = [sunlit(t) for t in grid]
for k in range(len(grid) - 1):
    if states[k] != states[k + 1]:
        lo, hi = grid[k], grid[k + 1]
        while hi - lo > 1e-4:
            mid = 0.5 * (lo + hi)
            if sunlit(mid) == states[k]:
                lo = mid
            else:
                hi = mid
        out.append("lit %.5f %d" % (0.5 * (lo + hi), 1 if states[k + 1] else 0))


# ---- disc overlap by integration
def visible(a_s, a_b, sep):
    def chord(x, c, rad):  # half-length of the disc's chord at abscissa x
        d = rad * rad - (x - c) ** 2
        return math.sqrt(d) if d > 0 else 0.0

    def overlap(x):
        return 2 * min(chord(x, 0.0, a_s), chord(x, sep, a_b))

    lo, hi = max(-a_s, sep - a_b), min(a_s, sep + a_b)
    area = quad(overlap, lo, hi, limit=200, epsabs=0, epsrel=1e-12)[0] if hi > lo else 0.0
    return 100.0 * (1.0 - area / (math.pi * a_s * a_s))


a_s = 4.65e-3
for a_b, sep in ((0.5, 0.5), (0.5, 0.499), (0.5, 0.503), (0.5, 0.497), (0.004, 0.0021),
                 (0.004, 0.0075), (0.0046, 0.004), (0.02, 0.021)):
    out.append("disc %.9e %.9e %.9e %.9f" % (a_s, a_b, sep, visible(a_s, a_b, sep)))

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "eclipse",
                    "reference.txt")
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, "w") as fh:
    fh.write("# made by tools/make_eclipse_reference.py: R %.1f Rs %.1f mu %.9e r %.1f / r2 %.1f i 51.6"
             " node 20 deg from JD(TT) %.1f\n" % (R, RS, MU, r, r2, JD0))
    fh.write("\n".join(out) + "\n")
