#!/usr/bin/python3
"""The orbit-determination benchmark's peer: python3-scipy's least_squares over the truth
script's own propagator and measurement model (tools/od/od_sim.py) on a seed's tracking file,
estimating the state (true of the reference date) and station 11's range bias from the state
100 m and 0.1 m/s off the truth, ended when the cost moves by less than 4 percent (the weighted
RMS by 2). Prints its CPU seconds, the number of model evaluations and the weighted RMS.
"""
import os
import sys
import time

import numpy as np
from scipy.optimize import least_squares

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "od"))
from od_sim import BIAS, SIG, Model  # noqa: E402


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    model = Model(root)
    rows = []
    ids = {p[0]: k for k, p in enumerate(model.places)}
    with open(sys.argv[1]) as fh:
        for line in fh:
            if line.startswith("#") or not line.strip():
                continue
            d, t, sat, sta, code, value = line.split()
            y, mo, dd = (int(x) for x in d.split("-"))
            h, mi, s = t.split(":")
            sec = (dd - 1) * 86400.0 + int(h) * 3600.0 + int(mi) * 60.0 + float(s) - 12 * 3600.0
            rows.append((round(sec, 6), ids[int(sta)], int(code), float(value)))
    sig = np.array([SIG[c] for (_, _, c, _) in rows])
    obs = np.array([v for (_, _, _, v) in rows])
    biased = np.array([model.places[k][0] == BIAS[0] and c == BIAS[1] for (_, k, c, _) in rows])
    evals = [0]

    # 100 m and 0.1 m/s off the truth, as the benchmark's own passes start
    x0 = np.array([7000.0e3 + 60.0, -64.0, 48.0, -0.06, 6.0e3 + 0.048, 4.5e3 + 0.064, 0.0])
    scale = np.array([10, 10, 10, 0.01, 0.01, 0.01, 1.0])

    def residuals(u):
        evals[0] += 1
        p = x0 + u * scale
        sol = model.orbit(p[:6])
        comp = np.array([model.measure(sol, k, t, c) for (t, k, c, _) in rows]) + biased * p[6]
        r = obs - comp
        az = np.array([c == 17 for (_, _, c, _) in rows])
        r[az] = (r[az] + np.pi) % (2 * np.pi) - np.pi
        return r / sig

    # in steps of 10 m, 1 cm/s and 1 m from the start, the differences 1 percent of a step or more
    t0 = time.process_time()
    fit = least_squares(residuals, np.zeros(7), method="trf", ftol=0.04, xtol=None, gtol=None, diff_step=0.01)
    secs = time.process_time() - t0
    print("%.3f %d %.4f" % (secs, evals[0], np.sqrt(np.mean(fit.fun ** 2))))


main()
