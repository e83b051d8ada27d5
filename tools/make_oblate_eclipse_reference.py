#!/usr/bin/python3
"""Eclipse entries and exits on the flattened Earth (WGS 84), computed once into
tests/data/eclipse/oblate_reference.txt, for two circular orbits over a week from
2026-03-01 0h TT: a 700 km sun-synchronous one (inclination 98.19 deg, node 20 deg turning
0.9856 deg a day) and a 420 km one at 51.6 deg (node 60 deg turning -5.0 deg a day). The
frame is equatorial (ICRS axes, the ellipsoid's axis along z); a turn about z changes no
shadow of a body symmetric about it. The Sun: ERFA's epv00 (geocentric, m), tabulated every
300 s ("sun" rows) for the program to interpolate as it does; its radius 696000 km.

Two shadow geometries, each change found with scipy's brentq to 1 us (the local one from a
20 s scan of the week, the ellipsoid's within 15 s of each of those):
  local   the sphere whose radius is the ellipsoid's radius at the point's own planetocentric
          latitude: discs of angular radii asin(R/|P|) and asin(Rs/|S-P|), penumbra when their
          separation is below the sum, umbra below the difference
  ellip   the ellipsoid itself: the angular distance of the Sun's centre from the limb of the
          Earth's apparent disc as seen from the point (the limb found exactly through the
          sphere the ellipsoid becomes when z is scaled by a/b), against the Sun's angular
          radius
Rows: orbit <name> <a m> <inc deg> <node0 deg> <node rate deg/day>; sun <t> <x> <y> <z>;
<model> <orbit> <kind> <t s>   kind penumbra_in, umbra_in, umbra_out, penumbra_out.

Run: /usr/bin/python3 tools/make_oblate_eclipse_reference.py
"""
import math
import os

import erfa
import numpy as np
from scipy.optimize import brentq, minimize_scalar

MU, A, F, RS = 3.986004418e14, 6378137.0, 1 / 298.257223563, 6.96e8
B = A * (1 - F)
AU = 1.495978707e11
JD0 = 2461100.5  # 2026-03-01 0h TT
WEEK = 7 * 86400.0
ORBITS = [("sso700", A + 700e3, 98.19, 20.0, 0.9856), ("iss420", A + 420e3, 51.6, 60.0, -5.0)]


def pos(orbit, t):
    _, a, inc, node0, rate = orbit
    n = math.sqrt(MU / a ** 3)
    u = n * t
    node = math.radians(node0 + rate * t / 86400.0)
    i = math.radians(inc)
    x, y = a * math.cos(u), a * math.sin(u)
    return np.array([x * math.cos(node) - y * math.cos(i) * math.sin(node),
                     x * math.sin(node) + y * math.cos(i) * math.cos(node),
                     y * math.sin(i)])


SUN_T = np.arange(0.0, WEEK + 301.0, 300.0)
SUN_P = np.array([-np.array(erfa.epv00(JD0, t / 86400.0)[0][0]) * AU for t in SUN_T])


def sun(t):
    # the same table interpolated finely enough (order 7 over 300 s) not to matter
    k = int(min(max(t // 300.0 - 3, 0), len(SUN_T) - 8))
    ts, ps = SUN_T[k:k + 8], SUN_P[k:k + 8]
    out = np.zeros(3)
    for j in range(8):
        w = 1.0
        for m in range(8):
            if m != j:
                w *= (t - ts[m]) / (ts[j] - ts[m])
        out += w * ps[j]
    return out


def angle(u, v):
    return math.atan2(np.linalg.norm(np.cross(u, v)), np.dot(u, v))


def local(p, s):
    """Separation minus sum (penumbra) and minus difference (umbra) of the two discs."""
    r = np.linalg.norm(p)
    lat = math.asin(p[2] / r)
    R = A * B / math.sqrt((B * math.cos(lat)) ** 2 + (A * math.sin(lat)) ** 2)
    tb = math.asin(R / r)
    ts = math.asin(RS / np.linalg.norm(s - p))
    sep = angle(-p, s - p)
    return sep - (tb + ts), sep - (tb - ts)


def limb_distance(p, d):
    """Signed angular distance of the direction d from the limb of the ellipsoid seen from p:
    positive outside the Earth's disc."""
    k = np.array([1.0, 1.0, A / B])
    ps = p * k  # the point where the ellipsoid is the sphere of radius A
    rp = np.linalg.norm(ps)
    c = ps * (A * A / rp ** 2)  # the limb circle's centre, its radius below
    rho = A * math.sqrt(1 - (A / rp) ** 2)
    e1 = np.cross(ps, [0.0, 0.0, 1.0])
    if np.linalg.norm(e1) < 1e-9:
        e1 = np.cross(ps, [1.0, 0.0, 0.0])
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(ps / rp, e1)

    def limb(th):
        q = (c + rho * (math.cos(th) * e1 + math.sin(th) * e2)) / k
        return angle(q - p, d)

    ths = np.linspace(0, 2 * math.pi, 73)
    qs = (c[None, :] + rho * (np.cos(ths)[:, None] * e1[None, :] + np.sin(ths)[:, None] * e2[None, :])) / k[None, :]
    w = qs - p[None, :]
    cosang = (w @ d) / np.linalg.norm(w, axis=1)
    j = int(np.argmax(cosang))
    best = minimize_scalar(limb, bracket=(ths[j] - 0.09, ths[j], ths[j] + 0.09), tol=1e-12)
    dist = best.fun
    # inside the disc: the ray along d meets the ellipsoid ahead
    dd = d * k
    dd /= np.linalg.norm(dd)
    bq = np.dot(ps, dd)
    disc = bq * bq - (rp * rp - A * A)
    inside = disc > 0 and bq < 0
    return -dist if inside else dist


def ellip(p, s):
    ts = math.asin(RS / np.linalg.norm(s - p))
    g = limb_distance(p, (s - p) / np.linalg.norm(s - p))
    return g - ts, g + ts


def events(orbit, model):
    f = lambda t, k: model(pos(orbit, t), sun(t))[k]
    out = []
    step = 20.0
    t = 0.0
    prev = (f(t, 0), f(t, 1))
    while t + step <= WEEK:
        t2 = t + step
        cur = (f(t2, 0), f(t2, 1))
        for k, (inn, outn) in ((0, ("penumbra_in", "penumbra_out")), (1, ("umbra_in", "umbra_out"))):
            if (prev[k] > 0) != (cur[k] > 0):
                root = brentq(lambda x: f(x, k), t, t2, xtol=1e-6, rtol=1e-15)
                out.append((root, inn if cur[k] < 0 else outn))
        prev = cur
        t = t2
    return sorted(out)


def refine(orbit, model, near):
    """The changes of the model near those of another (within 15 s: the geometries differ by
    seconds), each found with brentq on its own function."""
    f = lambda t, k: model(pos(orbit, t), sun(t))[k]
    out = []
    for t0, kind in near:
        k = 0 if kind.startswith("penumbra") else 1
        out.append((brentq(lambda x: f(x, k), t0 - 15.0, t0 + 15.0, xtol=1e-6, rtol=1e-15), kind))
    return sorted(out)


def main():
    rows = ["# made by tools/make_oblate_eclipse_reference.py: ERFA epv00 Sun, WGS 84, from JD(TT) %.1f" % JD0]
    for o in ORBITS:
        rows.append("orbit %s %.1f %.4f %.4f %.6f" % o)
    for t, p in zip(SUN_T, SUN_P):
        rows.append("sun %.1f %.6f %.6f %.6f" % (t, p[0], p[1], p[2]))
    for o in ORBITS:
        ev = events(o, local)
        el = refine(o, ellip, ev)
        print(o[0], len(ev), "changes")
        rows += ["local %s %s %.6f" % (o[0], kind, t) for t, kind in ev]
        rows += ["ellip %s %s %.6f" % (o[0], kind, t) for t, kind in el]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "eclipse",
                        "oblate_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(rows) + "\n")
    print("wrote", path)


if __name__ == "__main__":
    main()
