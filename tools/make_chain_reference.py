#!/usr/bin/python3
"""Chain reference, from python3-skyfield and python3-scipy.

Four satellites: the ISS element set of tools/make_access_reference.py and three sets made
from it by shifting the node and the mean anomaly; two WGS84 sites. Writes

  tests/data/chains/chain_sats.txt      every satellite's Earth-fixed states (skyfield's SGP4,
                                        ITRS without polar motion) every 60 s over a day, for
                                        the program's side, as the access reference does;
  tests/data/chains/chain_reference.txt the links, the chains composed from them with this
                                        script's own interval algebra, and the cost strands;
  tests/data/chains/chain_angle_reference.txt the angle at Sat1 between the two sites over
                                        Fac1 -> Sat1 -> Fac2 every 60 s, the brentq crossings of
                                        a limit, Sat1's azimuth, elevation and range from Fac1
                                        at every access start and stop, and the Sun's elevation
                                        at Fac1 then (python3-erfa's Sun as
                                        tools/make_sun_angle_reference.py takes it).

Links: a site and a satellite are linked while the satellite's elevation is at least 10 deg;
two satellites while the straight line between them misses the WGS84 ellipsoid. Edges are
found on a 10 s grid (sites: skyfield's find_events) and refined with brentq to 1 us, under
the access reference's light-time convention: the "from" end at t, the "to" end at t + d
with d the light time iterated to convergence (both Earth-fixed).

Chains (as the program composes them: a link is the access from the earlier member to the
later one; a constellation's condition applies where the chain leaves it):
  Fac1 -> Sat1 -> Fac2; Fac1 -> Con (any, all, at least 2, exactly 1, none of) -> Fac2;
  Fac1 -> Sat1 -> Sat2 -> Fac2; Sat1 -> Sat4; Fac1 -> Sat1 -> Sat1/Sensor/Cam (one platform).
Cost strands of Fac1 -> Con -> Fac2: at every event time (a link interval's start) the least
hop path by scipy.sparse.csgraph, among equal paths the one through the lowest member index,
held until the first of its links ends.

Run: /usr/bin/python3 tools/make_chain_reference.py  (from the repository root)
"""
import math
import os
import sys

import numpy as np
from scipy.optimize import brentq
from scipy.sparse.csgraph import shortest_path
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sun_angle_reference as sunref  # noqa: E402

L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
EPOCH = (2008, 9, 20, 12, 0, 0)
EPOCH_JD = 2454730.0  # the epoch as a UTC Julian date
SPAN = 86400.0
STEP = 60.0
MIN_EL = 10.0
C = 299792458.0
A_WGS = 6378137.0
B_WGS = 6378137.0 * (1 - 1 / 298.257223563)

# name: (node shift, mean anomaly shift) in degrees
SATS = [("Sat1", 0.0, 0.0), ("Sat2", 2.0, 4.0), ("Sat3", -3.0, -6.0), ("Sat4", 30.0, 15.0)]
SITES = [("Fac1", 38.0, -77.0, 100.0), ("Fac2", 42.0, -71.0, 50.0)]

ts = load.timescale()


def checksum(line):
    s = 0
    for ch in line[:68]:
        if ch.isdigit():
            s += int(ch)
        elif ch == "-":
            s += 1
    return str(s % 10)


def shifted(dnode, dma):
    node = (float(L2[17:25]) + dnode) % 360.0
    ma = (float(L2[43:51]) + dma) % 360.0
    l2 = L2[:17] + "%8.4f" % node + L2[25:43] + "%8.4f" % ma + L2[51:68]
    return L1, l2 + checksum(l2)


def when(sec):
    return ts.utc(EPOCH[0], EPOCH[1], EPOCH[2], EPOCH[3], EPOCH[4], EPOCH[5] + np.asarray(sec))


class Sat:
    def __init__(self, name, dnode, dma):
        self.name = name
        l1, l2 = shifted(dnode, dma)
        self.lines = (l1, l2)
        self.sat = EarthSatellite(l1, l2, name, ts)

    def states(self, sec):
        p, v = self.sat.at(when(sec)).frame_xyz_and_velocity(itrs)
        return p.m, v.m_per_s

    def pos(self, sec):
        return self.states(sec)[0]


class Site:
    def __init__(self, name, lat, lon, alt):
        self.name = name
        self.top = wgs84.latlon(lat, lon, elevation_m=alt)
        self.p = self.top.itrs_xyz.m
        phi, lam = math.radians(lat), math.radians(lon)
        self.up = np.array([math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi)])

    def pos(self, sec):
        return self.p


def rel(a, b, sec):
    """b seen from a: a at t, b at t + d."""
    pa = a.pos(sec)
    d = 0.0
    for _ in range(50):
        r = b.pos(sec + d) - pa
        nd = np.linalg.norm(r) / C
        if abs(nd - d) < 1e-13:
            break
        d = nd
    return pa, r


def elevation(a, b, sec):
    """Elevation of the satellite at the site, whichever end is the site."""
    pa, r = rel(a, b, sec)
    site = a if isinstance(a, Site) else b
    if site is b:
        r = -r
    return math.degrees(math.asin(float(np.dot(r, site.up)) / float(np.linalg.norm(r))))


def clearance(a, b, sec):
    """Positive while the line from a to b misses the ellipsoid (scaled to a sphere)."""
    pa, r = rel(a, b, sec)
    s = np.array([1.0, 1.0, A_WGS / B_WGS])
    p0, dv = pa * s, r * s
    u = -float(np.dot(p0, dv)) / float(np.dot(dv, dv))
    u = min(max(u, 0.0), 1.0)
    return float(np.linalg.norm(p0 + u * dv)) - A_WGS


def refine(fn, a, b):
    return brentq(fn, a, b, xtol=1e-6, rtol=1e-15, maxiter=200)


def windows(fn, grid):
    vals = [fn(s) for s in grid]
    out, start = [], 0.0 if vals[0] >= 0 else None
    for i in range(1, len(grid)):
        if (vals[i - 1] >= 0) != (vals[i] >= 0):
            x = refine(fn, grid[i - 1], grid[i])
            if vals[i] >= 0:
                start = x
            else:
                out.append((start, x))
                start = None
    if start is not None:
        out.append((start, SPAN))
    return out


def site_grid(site, sat):
    """A 10 s grid with skyfield's events of the pair added, so that no short pass is missed."""
    t0, t1 = when(0.0), when(SPAN)
    times, _ = sat.sat.find_events(site.top, t0, t1, altitude_degrees=MIN_EL)
    extra = [(t - t0) * 86400.0 for t in times]
    g = set(np.arange(0.0, SPAN + 1e-9, 10.0).tolist())
    for x in extra:
        for dx in (-2.0, 2.0):
            if 0.0 < x + dx < SPAN:
                g.add(x + dx)
    return sorted(g)


def link(a, b):
    if isinstance(a, Site) or isinstance(b, Site):
        site, sat = (a, b) if isinstance(a, Site) else (b, a)
        return windows(lambda s: elevation(a, b, s) - MIN_EL, site_grid(site, sat))
    return windows(lambda s: clearance(a, b, s), np.arange(0.0, SPAN + 1e-9, 10.0).tolist())


def angle_at(mid, a, b, sec):
    """The angle at mid between a and b, all three at the same time."""
    pm = mid.pos(sec)
    u, v = a.pos(sec) - pm, b.pos(sec) - pm
    return math.atan2(float(np.linalg.norm(np.cross(u, v))), float(np.dot(u, v)))


def angles(obj, chains):
    """The angle series of Fac1 -> Sat1 -> Fac2 and where it crosses a limit between its extremes."""
    complete = [c for c in chains if c[0] == "FacSatFac"][0][1]
    fac1, sat1, fac2 = obj["Fac1"], obj["Sat1"], obj["Fac2"]
    series = []
    for s, e in complete:
        # from the whole second after the interval's start plus one to the whole second before
        # its stop less one, so that a request of those bounds samples these times
        t, last = math.ceil(s) + 1.0, math.floor(e) - 1.0
        while t < last:
            series.append((t, angle_at(sat1, fac1, fac2, t)))
            t += STEP
        series.append((last, angle_at(sat1, fac1, fac2, last)))
    vals = [a for _, a in series]
    limit = round(0.5 * (min(vals) + max(vals)), 3)
    cross = []
    for s, e in complete:
        s, e = math.ceil(s) + 1.0, math.floor(e) - 1.0
        grid = np.arange(s, e, 1.0).tolist() + [e]
        f = lambda t: angle_at(sat1, fac1, fac2, t) - limit
        fv = [f(t) for t in grid]
        for i in range(1, len(grid)):
            if (fv[i - 1] > 0) != (fv[i] > 0):
                cross.append(refine(f, grid[i - 1], grid[i]))
    return {"series": series, "limit": limit, "cross": cross}


def aer(site, sat, sec):
    """Azimuth (from north, clockwise), elevation and range of sat seen from site."""
    _, r = rel(site, sat, sec)
    phi = math.atan2(site.up[2], math.hypot(site.up[0], site.up[1]))
    lam = math.atan2(site.up[1], site.up[0])
    east = np.array([-math.sin(lam), math.cos(lam), 0.0])
    north = np.array([-math.sin(phi) * math.cos(lam), -math.sin(phi) * math.sin(lam), math.cos(phi)])
    rng = float(np.linalg.norm(r))
    az = math.atan2(float(np.dot(r, east)), float(np.dot(r, north))) % (2 * math.pi)
    el = math.asin(float(np.dot(r, site.up)) / rng)
    return az, el, rng


def aer_at_ends(site, sat, windows_):
    out = []
    for s, e in windows_:
        for t in (s, e):
            a0, e0, r0 = aer(site, sat, t)
            a1, e1, r1 = aer(site, sat, t + 0.5)
            am, em, rm = aer(site, sat, t - 0.5)
            da = math.remainder(a1 - am, 2 * math.pi)
            out.append((t, a0, e0, r0, da, e1 - em, r1 - rm))
    return out


def sun_at_ends(site, windows_):
    """The Sun's elevation at the site at each start and stop of the windows."""
    eop = sunref.read_eop()
    lat, lon, alt = [(s[1], s[2], s[3]) for s in SITES if s[0] == site][0]
    out = []
    for s, e in windows_:
        for t in (s, e):
            _, sun_f = sunref.sun_frames(eop, EPOCH_JD + t / 86400.0)
            out.append((t, sunref.site_elevation(sun_f, lat, lon, alt)))
    return out


# ---- interval algebra of this script: lists of (start, stop), sorted, disjoint


def norm(x):
    x = sorted((s, e) for s, e in x if e >= s)
    out = []
    for s, e in x:
        if out and s <= out[-1][1]:
            out[-1] = (out[-1][0], max(out[-1][1], e))
        else:
            out.append((s, e))
    return out


def inter(a, b):
    out = []
    for s1, e1 in a:
        for s2, e2 in b:
            s, e = max(s1, s2), min(e1, e2)
            # intervals that only touch share no time: the program's complements are open
            if s < e:
                out.append((s, e))
    return norm(out)


def union(a, b):
    return norm(list(a) + list(b))


def count_at_least(lists, k):
    """Times covered by at least k of the lists, by sweeping their edges."""
    ev = []
    for l in lists:
        for s, e in l:
            ev.append((s, 0, 1))
            ev.append((e, 1, -1))
    ev.sort()
    out, c, start = [], 0, None
    for t, _, d in ev:
        c += d
        if d > 0 and c == k and start is None:
            start = t
        if d < 0 and c == k - 1 and start is not None:
            out.append((start, t))
            start = None
    return norm(out)


def complement(a, t0, t1):
    out, cur = [], t0
    for s, e in a:
        if s > cur:
            out.append((cur, s))
        cur = max(cur, e)
    if cur < t1:
        out.append((cur, t1))
    return out


def condition(op, n, lists):
    if op == "any":
        r = []
        for l in lists:
            r = union(r, l)
        return r
    if op == "all":
        r = lists[0]
        for l in lists[1:]:
            r = inter(r, l)
        return r
    if op == "atleast":
        return count_at_least(lists, min(n, len(lists)))
    if op == "exactly":
        if n == 0:
            return complement(count_at_least(lists, 1), 0.0, SPAN)
        return inter(count_at_least(lists, n), complement(count_at_least(lists, n + 1), 0.0, SPAN))
    raise ValueError(op)


def main():
    sats = [Sat(*s) for s in SATS]
    sites = [Site(*s) for s in SITES]
    obj = {s.name: s for s in sats + sites}
    rel_of = {s.name: "Satellite/" + s.name for s in sats}
    rel_of.update({s.name: "Facility/" + s.name for s in sites})
    rel_of["Cam"] = "Satellite/Sat1/Sensor/Cam"

    links = {}

    def L(a, b):
        if (a, b) not in links:
            if a == "Cam" or b == "Cam":
                links[(a, b)] = [(0.0, SPAN)]
            else:
                links[(a, b)] = link(obj[a], obj[b])
        return links[(a, b)]

    con = ["Sat2", "Sat3", "Sat4"]
    chains = []

    def plain(name, members):
        """A chain of plain members: one strand."""
        w = L(members[0], members[1])
        for a, b in zip(members[1:], members[2:]):
            w = inter(w, L(a, b))
        strand = " to ".join(rel_of[m] for m in members)
        objs = [(rel_of[m], w) for m in members] if w else []
        chains.append((name, w, [(strand, w)] if w else [], objs))

    plain("FacSatFac", ["Fac1", "Sat1", "Fac2"])
    plain("SatSatLos", ["Sat1", "Sat4"])
    plain("TwoHops", ["Fac1", "Sat1", "Sat2", "Fac2"])
    plain("Platform", ["Fac1", "Sat1", "Cam"])

    for op, n in (("any", 1), ("all", 1), ("atleast", 2), ("exactly", 1), ("exactly", 0)):
        per = [inter(L("Fac1", j), L(j, "Fac2")) for j in con]
        complete = condition(op, n, per)
        strands, objs = [], {}
        order = []
        for j, w in zip(con, per):
            s = inter(w, complete)
            if not s:
                continue
            strands.append(("Facility/Fac1 to Satellite/%s to Facility/Fac2" % j, s))
            for m in ("Fac1", j, "Fac2"):
                if rel_of[m] not in objs:
                    order.append(rel_of[m])
                    objs[rel_of[m]] = []
                objs[rel_of[m]] = union(objs[rel_of[m]], s)
        chains.append(("Con_%s_%d" % (op, n), complete, strands, [(o, objs[o]) for o in order]))

    # cost strands of Fac1 -> Con -> Fac2 (node 0 Fac1, 1..3 the members, 4 Fac2)
    nodes = ["Fac1"] + con + ["Fac2"]
    nn = len(nodes)
    cl = {}
    for k, j in enumerate(con, start=1):
        cl[(0, k)] = [list(x) for x in L("Fac1", j)]
        cl[(k, nn - 1)] = [list(x) for x in L(j, "Fac2")]
    events = sorted({iv[0] for l in cl.values() for iv in l})
    cost = []
    t = events[0] if events else None
    while t is not None:
        m = np.zeros((nn, nn))
        for (i, k), l in cl.items():
            if any(s <= t <= e for s, e in l):
                m[i, k] = 1.0
        dist = shortest_path(m, directed=True, unweighted=True, indices=0)
        if not np.isfinite(dist[nn - 1]):
            later = [x for x in events if x > t]
            t = later[0] if later else None
            continue
        path, v = [nn - 1], nn - 1
        while v != 0:
            v = min(u for u in range(nn) if m[u, v] and dist[u] + 1 == dist[v])
            path.append(v)
        path.reverse()
        end, removed = math.inf, False
        for a, b in zip(path, path[1:]):
            l = cl[(a, b)]
            for q, (s, e) in enumerate(l):
                if s <= t <= e:
                    if e <= end:
                        end = e
                        if e == t and not removed:
                            del l[q]
                            removed = True
                    break
        if end == t:
            continue
        cost.append((t, end, [nodes[p] for p in path]))
        t = end

    angle_ref = angles(obj, chains)
    aer_ref = aer_at_ends(obj["Fac1"], obj["Sat1"], L("Fac1", "Sat1"))
    sun_ref = sun_at_ends("Fac1", L("Fac1", "Sat1"))

    os.makedirs("tests/data/chains", exist_ok=True)
    with open("tests/data/chains/chain_angle_reference.txt", "w") as f:
        f.write("# written by tools/make_chain_reference.py; times in s from the epoch, angles in rad, m\n")
        f.write("# ANGLE t angle: the angle at Sat1 between Fac1 and Fac2, all at t, every 60 s from ceil(start)\n")
        f.write("# + 1 of each complete interval of Fac1 -> Sat1 -> Fac2 to floor(stop) - 1;\n")
        f.write("# LIMIT value, then CROSS t where the\n")
        f.write("# angle passes the value (brentq, 1 us)\n")
        for t, a in angle_ref["series"]:
            f.write("ANGLE %.6f %.12f\n" % (t, a))
        f.write("LIMIT %.12f\n" % angle_ref["limit"])
        for t in angle_ref["cross"]:
            f.write("CROSS %.6f\n" % t)
        f.write("# AER t az el range daz del drange: Sat1 seen from Fac1 (Sat1 at t + light time) at each\n")
        f.write("# access start and stop, with the rates per second for a time a little off\n")
        for row in aer_ref:
            f.write("AER %.6f %.12f %.12f %.6f %.12e %.12e %.9f\n" % row)
        f.write("# SUN t el: the Sun's elevation at Fac1 at each access start and stop of Fac1 -> Sat1\n")
        for row in sun_ref:
            f.write("SUN %.6f %.12f\n" % row)
    with open("tests/data/chains/chain_sats.txt", "w") as f:
        f.write("# Earth-fixed states (skyfield SGP4, ITRS) written by tools/make_chain_reference.py\n")
        f.write("# SAT name line1 | line2, then t x y z vx vy vz (s from 20 Sep 2008 12:00 UTC, m, m/s)\n")
        grid = np.arange(0.0, SPAN + 1e-9, STEP)
        for s in sats:
            f.write("SAT %s\n%s\n%s\n" % (s.name, s.lines[0], s.lines[1]))
            p, v = s.states(grid)
            for i in range(len(grid)):
                f.write("%.1f %.6f %.6f %.6f %.9f %.9f %.9f\n" % (grid[i], p[0, i], p[1, i], p[2, i],
                                                                  v[0, i], v[1, i], v[2, i]))
    with open("tests/data/chains/chain_reference.txt", "w") as f:
        f.write("# written by tools/make_chain_reference.py; times in s from the epoch\n")
        f.write("SPAN %.1f\nMINEL %.1f\n" % (SPAN, MIN_EL))
        for site in SITES:
            f.write("SITE %s %.6f %.6f %.3f\n" % site)
        for (a, b), l in sorted(links.items()):
            f.write("LINK %s %s %d\n" % (a, b, len(l)))
            for s, e in l:
                f.write("  %.6f %.6f\n" % (s, e))
        for name, complete, strands, objs in chains:
            f.write("CHAIN %s\nCOMPLETE %d\n" % (name, len(complete)))
            for s, e in complete:
                f.write("  %.6f %.6f\n" % (s, e))
            for sname, l in strands:
                f.write("STRAND %d %s\n" % (len(l), sname))
                for s, e in l:
                    f.write("  %.6f %.6f\n" % (s, e))
            for oname, l in objs:
                f.write("OBJECT %d %s\n" % (len(l), oname))
                for s, e in l:
                    f.write("  %.6f %.6f\n" % (s, e))
            f.write("END\n")
        f.write("COST %d\n" % len(cost))
        for s, e, path in cost:
            f.write("  %.6f %.6f %d %s\n" % (s, e, len(path) - 1, " ".join(path)))


if __name__ == "__main__":
    main()
