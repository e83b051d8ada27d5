#!/usr/bin/python3
"""Radar state and radar access reference, from python3-skyfield, python3-numpy and scipy.

The satellite and the site are those of tools/make_access_reference.py (its iss_ecf.e is the
satellite's table in the tests). A facility radar there, of constant main-lobe gain over the
whole sky, 40 dBW, wavelength 0.1 m, pulse 1e-7 s, noise figure 1 dB, target 0 dBsm, no rain
or gas losses; and, for the bistatic case, a second facility radar as the transmitter.

Writes tests/data/radar/radar_reference.txt:
  SITE / XMTSITE lat lon alt        the two sites (degrees, metres, WGS84)
  GAIN, SNRGOAL                     the antenna gain (dB) and the SNR limit X of the access
  STATE t range rate proptime snr cone
                                    monostatic, 1000 times of the day's passes: the target
                                    taken at t + d (d the light time, iterated), both ends
                                    Earth-fixed; range rate = los . v_target / |los|; the cone
                                    angle between the line of sight and the site's body x
                                    axis, local north (the site's axes are north, east, down)
  BISTATIC t angle rangesum snr     the same times with the transmitter site
  EDGE t                            where the monostatic single-pulse SNR crosses X over the
                                    first day, refined with scipy's brentq to 1 us

Run: /usr/bin/python3 tools/make_radar_reference.py  (from the repository root)
"""
import math
import sys

import numpy as np
from scipy.optimize import brentq
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
EPOCH = (2008, 9, 20, 12, 0, 0)
LAT, LON, ALT = 38.0, -77.0, 100.0
XLAT, XLON, XALT = 38.5, -76.4, 50.0
C = 299792458.0
SPAN = 86400.0
PT, GAIN, LAMBDA, TAU, NF = 40.0, 30.0, 0.1, 1.0e-7, 1.0
K_DB = -228.601209  # the system's Boltzmann constant in dB(W/(K Hz))
T0 = 290.0
RANGE_X = 1.5e6  # the SNR limit is the SNR at this range

ts = load.timescale()
sat = EarthSatellite(L1, L2, "ISS", ts)
site = wgs84.latlon(LAT, LON, elevation_m=ALT).itrs_xyz.m
xsite = wgs84.latlon(XLAT, XLON, elevation_m=XALT).itrs_xyz.m
phi, lam = math.radians(LAT), math.radians(LON)
up = np.array([math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi)])
north = np.array([-math.sin(phi) * math.cos(lam), -math.sin(phi) * math.sin(lam), math.cos(phi)])


def states(sec):
    t = ts.utc(EPOCH[0], EPOCH[1], EPOCH[2], EPOCH[3], EPOCH[4], EPOCH[5] + np.asarray(sec))
    p, v = sat.at(t).frame_xyz_and_velocity(itrs)
    return p.m, v.m_per_s


def link(sec, origin):
    """Site to target at t + d: the vector, the target velocity and d."""
    d = 0.0
    for _ in range(50):
        p, v = states(sec + d)
        rho = p - origin
        nd = np.linalg.norm(rho) / C
        if abs(nd - d) < 1e-15:
            break
        d = nd
    return rho, v, nd


def noise_db():
    tsys = T0 * 10 ** (NF / 10.0)  # no line or ohmic loss: the receiver's noise figure alone
    return K_DB + 10 * math.log10(tsys) + 10 * math.log10(1.0 / TAU)


def snr(rt, rr):
    return PT + 2 * GAIN + 0.0 + 10 * math.log10(LAMBDA ** 2 / ((4 * math.pi) ** 3 * rt ** 2 * rr ** 2)) - noise_db()


def main():
    grid = np.arange(0.0, SPAN, 1.0)
    p, _ = states(grid)
    el = np.degrees(np.arcsin(((p - site[:, None]) * up[:, None]).sum(0) / np.linalg.norm(p - site[:, None], axis=0)))
    visible = grid[el > 5.0]
    picks = visible[np.linspace(0, len(visible) - 1, 1000).astype(int)] + 0.25
    goal = snr(RANGE_X, RANGE_X)
    out = open("tests/data/radar/radar_reference.txt", "w")
    out.write("# radar states and radar access of the satellite of tests/data/access/iss_ecf.e;\n")
    out.write("# written by tools/make_radar_reference.py (skyfield SGP4, ITRS; scipy brentq)\n")
    out.write("SITE %.6f %.6f %.3f\nXMTSITE %.6f %.6f %.3f\n" % (LAT, LON, ALT, XLAT, XLON, XALT))
    out.write("GAIN %.6f\nSNRGOAL %.15f\n" % (GAIN, goal))
    for t in picks:
        rho, v, d = link(t, site)
        r = float(np.linalg.norm(rho))
        rate = float(np.dot(rho, v)) / r
        cone = math.acos(max(-1.0, min(1.0, float(np.dot(rho, north)) / r)))
        out.write("STATE %.6f %.9f %.9f %.15e %.12f %.15f\n" % (t, r, rate, r / C, snr(r, r), cone))
    for t in picks:
        rr, _, _ = link(t, site)
        rx, _, _ = link(t, xsite)
        a, b = -rr, -rx  # the target's lines towards the receiver and the transmitter
        ang = math.acos(max(-1.0, min(1.0, float(np.dot(a, b)) / (np.linalg.norm(a) * np.linalg.norm(b)))))
        nr, nx = float(np.linalg.norm(rr)), float(np.linalg.norm(rx))
        out.write("BISTATIC %.6f %.15f %.9f %.12f\n" % (t, ang, nr + nx, snr(nx, nr)))
    f = lambda s: snr(*(2 * [float(np.linalg.norm(link(s, site)[0]))])) - goal
    coarse = np.arange(0.0, SPAN + 1e-9, 10.0)
    pc, _ = states(coarse)
    g = np.linalg.norm(pc - site[:, None], axis=0) - RANGE_X
    edges = 0
    for i in range(1, len(coarse)):
        if (g[i - 1] > 0) != (g[i] > 0):
            x = brentq(f, coarse[i - 1], coarse[i], xtol=1e-7, rtol=1e-15, maxiter=200)
            out.write("EDGE %.7f\n" % x)
            edges += 1
    out.close()
    print("states", len(picks), "edges", edges, "goal", goal)


if __name__ == "__main__":
    sys.exit(main())
