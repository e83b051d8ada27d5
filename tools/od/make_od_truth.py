#!/usr/bin/python3
"""Simulated tracking of a LEO satellite from a known orbit with known noise, as the truth
of the engine's orbit determination, with python3-scipy (solve_ivp DOP853) and python3-erfa.

The orbit: point mass and J2 of the landed gravity field (EGM96.grv) about the true pole of
date (IAU 1976 precession, 1980 nutation), carried in J2000 from 1 Jul 2007 12:00 UTC to
3 Jul 2007 12:00 UTC (two days); time in TT. The stations: three WGS84 places (erfa.gd2gc), Earth-fixed,
turned into J2000 with erfa's IAU 1976/1980 matrices, the sidereal angle gmst82 at UT1 plus
dpsi cos(eps), and the polar motion (erfa.pom00), UT1 - UTC and the pole linearly
interpolated in data/PyxData/CentralBodies/Earth/EOP.dat. Measurements every 20 s above 10
degrees of elevation: two-way range (sigma 5 m; half the light-time path from the station
to the satellite and back, received at the time tag), two-way range rate (1 mm/s; what a
Doppler tracker measures, the rate of change of that two-way range at the time of
reception, by a five-point difference of 0.25 s steps), azimuth and elevation (0.01 degree;
one-way light time, no refraction), the station's place at the sending and receiving
times exact, the satellite's at the reflection; a range bias of 20 m at station 11; five measurements of each seed made
10 sigma outliers. Five noise seeds.

Written in tests/data/od/od_truth/: seed<n>.trk (the engine's own tracking format, one
measurement a line: UTC date and time, satellite 1001, station, code 51/52/17/18, value in
m, m/s, rad), clean.trk (the same measurements without noise and outliers, the range bias
in: tests add white noise of the sigmas below over many seeds of their own) and truth.txt:
  state x y z vx vy vz        the true state at 12:00, true equator and equinox of
                              1 Jul 2007 00:00 UTC (m, m/s)
  station id lat lon h        degrees, m
  cov seed i c0 .. c6         the 7 x 7 covariance (the state as above, then the range
                              bias) of a weighted least-squares fit of the seed's (seed 0:
                              all of clean.trk's)
                              measurements without its outliers: (H^T W H)^-1 at the truth,
                              H by central differences of this script's own integrations
  outliers seed i1 .. i5      the outliers' line numbers in seed<n>.trk (data lines from 1)
  count seed n                the seed's measurements
  traj t x y z sx sy sz       every 30 min: the true position (true of date, m) and the
                              sigma of each axis propagated from the covariance of seed 1
Run once by hand; the tests read the files and never need Python.
"""
import os
import sys

import erfa
import numpy as np

from od_sim import BIAS, SIG, SPAN, STEP, MASK, SAT, Model, enu, np_matrix, tt_jd, utc_jd

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.join(here, "..", "..")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "data", "od", "od_truth")
    os.makedirs(out, exist_ok=True)
    model = Model(root)
    gm, R, J2, places = model.gm, model.R, model.J2, model.places
    x11 = np.array([7000.0e3, 0.0, 0.0, 0.0, 6.0e3, 4.5e3])
    orbit, measure = model.orbit, model.measure
    times = np.arange(STEP, SPAN, STEP)
    truth = orbit(x11)
    # what is seen: each station above the mask
    seen = []
    for k in range(len(places)):
        e, n, u = enu(places[k][1], places[k][2])
        for t in times:
            Rr, Vr, M = model.station(k, t)
            d = M @ (truth(t)[:3] - Rr)
            if np.dot(d, u) / np.linalg.norm(d) > np.sin(MASK):
                seen.append((t, k))
    seen.sort()
    rows = [(t, k, code) for (t, k) in seen for code in (51, 52, 17, 18)]
    values = np.array([measure(truth, k, t, code) for (t, k, code) in rows])

    # partials at the truth: central differences of the state (true of the reference date)
    steps = [10.0, 10.0, 10.0, 0.01, 0.01, 0.01]
    H = np.zeros((len(rows), 7))
    for i, s in enumerate(steps):
        xp, xm = x11.copy(), x11.copy()
        xp[i] += s
        xm[i] -= s
        op, om = orbit(xp), orbit(xm)
        for j, (t, k, code) in enumerate(rows):
            a, b = measure(op, k, t, code), measure(om, k, t, code)
            dv = a - b
            if code == 17:
                dv = (dv + np.pi) % (2 * np.pi) - np.pi
            H[j, i] = dv / (2 * s)
    for j, (t, k, code) in enumerate(rows):
        if places[k][0] == BIAS[0] and code == BIAS[1]:
            H[j, 6] = 1.0
    sig = np.array([SIG[code] for (t, k, code) in rows])

    lines = ["# the truth of the orbit-determination checks (tools/od/make_od_truth.py): python3-scipy %s "
             "solve_ivp DOP853, python3-erfa %s; GM %.10e, R %.4f, J2 %.12e" % (
                 __import__("scipy").__version__, erfa.__version__, gm, R, J2),
             "state " + " ".join("%.17g" % x for x in x11)]
    for sid, lat, lon, h, itrs in places:
        lines.append("station %d %.10f %.10f %.4f" % (sid, lat, lon, h))
    # the measurements without noise (the range bias in), for the tests that add noise of their
    # own over many seeds; and the covariance of all of them ("cov 0")
    with open(os.path.join(out, "clean.trk"), "w") as fh:
        fh.write("# without noise: satellite station code value (m, m/s, rad), UTC\n")
        for j, (t, k, code) in enumerate(rows):
            v = values[j] + (BIAS[2] if places[k][0] == BIAS[0] and code == BIAS[1] else 0.0)
            ymdf = erfa.d2dtf("UTC", 6, *utc_jd(t))
            yy, mm, dd, hms = ymdf[0], ymdf[1], ymdf[2], ymdf[3]
            fh.write("%04d-%02d-%02d %02d:%02d:%02d.%06d %d %d %d %.17g\n" % (
                yy, mm, dd, hms[0], hms[1], hms[2], hms[3], SAT, places[k][0], code, v))
    Ha = H / sig[:, None]
    P0 = np.linalg.inv(Ha.T @ Ha)
    for i in range(7):
        lines.append("cov 0 %d " % i + " ".join("%.17g" % x for x in P0[i]))
    P1 = None
    for seed in range(1, 6):
        rng = np.random.default_rng(seed)
        noisy = values + rng.normal(0.0, 1.0, len(rows)) * sig
        for j, (t, k, code) in enumerate(rows):
            if places[k][0] == BIAS[0] and code == BIAS[1]:
                noisy[j] += BIAS[2]
        out_idx = sorted(rng.choice(len(rows), 5, replace=False))
        for j in out_idx:
            noisy[j] += 10.0 * sig[j] * (1 if rng.random() < 0.5 else -1)
        keep = np.ones(len(rows), bool)
        keep[out_idx] = False
        Hk = H[keep] / sig[keep, None]
        P = np.linalg.inv(Hk.T @ Hk)
        if seed == 1:
            P1 = P
        with open(os.path.join(out, "seed%d.trk" % seed), "w") as fh:
            fh.write("# seed %d: satellite station code value (m, m/s, rad), UTC\n" % seed)
            for j, (t, k, code) in enumerate(rows):
                ymdf = erfa.d2dtf("UTC", 6, *utc_jd(t))
                yy, mm, dd, hms = ymdf[0], ymdf[1], ymdf[2], ymdf[3]
                fh.write("%04d-%02d-%02d %02d:%02d:%02d.%06d %d %d %d %.17g\n" % (
                    yy, mm, dd, hms[0], hms[1], hms[2], hms[3], SAT, places[k][0], code, noisy[j]))
        lines.append("outliers %d " % seed + " ".join(str(j + 1) for j in out_idx))
        lines.append("count %d %d" % (seed, len(rows)))
        for i in range(7):
            lines.append("cov %d %d " % (seed, i) + " ".join("%.17g" % x for x in P[i]))
    # the trajectory and its sigmas: the state's covariance carried by the partials of the position
    for t in np.arange(0.0, SPAN + 1.0, 1800.0):
        t1, t2 = tt_jd(t)
        N = np_matrix(t1, t2)[0]
        r = N @ truth(t)[:3]
        Phi = np.zeros((3, 6))
        for i, s in enumerate(steps):
            xp, xm = x11.copy(), x11.copy()
            xp[i] += s
            xm[i] -= s
            Phi[:, i] = N @ (orbit_cache(orbit, xp)(t)[:3] - orbit_cache(orbit, xm)(t)[:3]) / (2 * s)
        Pr = Phi @ P1[:6, :6] @ Phi.T
        lines.append("traj %.1f " % t + " ".join("%.17g" % x for x in r) + " " +
                     " ".join("%.6g" % np.sqrt(Pr[i, i]) for i in range(3)))
    with open(os.path.join(out, "truth.txt"), "w") as fh:
        fh.write("\n".join(lines) + "\n")


_orbits = {}


def orbit_cache(orbit, x):
    key = tuple(x)
    if key not in _orbits:
        _orbits[key] = orbit(x)
    return _orbits[key]


main()
