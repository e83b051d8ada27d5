#!/usr/bin/python3
"""The Parabolic antenna pattern vectorised in numpy (scipy.special.j1), the peer of our gain
over the same directions (bench_comm_rf).

  /usr/bin/python3 parabolic_numpy.py DIRECTIONS REPEATS

Prints "<nanoseconds> <gains>" of REPEATS passes over DIRECTIONS unit directions spread as the
benchmark spreads them (the process's CPU time, as ours is timed)."""
import sys
import time

import numpy as np
from scipy import special

C = 299792458.0


def main():
    n, reps = int(sys.argv[1]), int(sys.argv[2])
    i = np.arange(n)
    theta = 0.5 * np.pi * i / n
    phi = 0.37 * i
    v = np.stack([np.sin(theta) * np.cos(phi), np.sin(theta) * np.sin(phi), np.cos(theta)], axis=1)
    lam = C / 14.5e9
    k = np.pi * 1.0 / lam
    eff = 0.55
    t0 = time.process_time_ns()
    total = 0.0
    for _ in range(reps):
        r = np.linalg.norm(v, axis=1)
        th = np.arccos(np.clip(v[:, 2] / r, -1, 1))
        u = k * np.sin(th)
        safe = np.where(u > 0.001, u, 1.0)
        f = np.where(u > 0.001, (2 * special.j1(safe) / safe) ** 2, 1.0)
        g = eff * k * k * f
        gain = np.where(th > np.pi / 2, -1e6, np.where(g > 0, 10 * np.log10(np.maximum(g, 1e-300)), -1e6))
        total += gain.sum()
    print(time.process_time_ns() - t0, n * reps, flush=True)


if __name__ == "__main__":
    main()
