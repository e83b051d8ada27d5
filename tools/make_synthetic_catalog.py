#!/usr/bin/env python3
"""Writes a synthetic two-line element catalogue for the close-approach test and bench of runs
spread over processes: low, medium, geosynchronous and Molniya-like orbits from a seeded
generator, a few planted near the primary (catalogue number 1, the first set: 700 km at 98
degrees), all of epoch 14 March 2022 12:00 UTC. The same count gives the same file.
    tools/make_synthetic_catalog.py COUNT OUT.tce"""
import math
import random
import sys


def checksum(line):
    s = 0
    for ch in line[:68]:
        if ch.isdigit():
            s += int(ch)
        elif ch == '-':
            s += 1
    return s % 10


def tle(num, inc, node, ecc, argp, ma, mm):
    l1 = "1 %05dU 24001A   22073.50000000  .00000000  00000-0  00000-0 0  999" % (num % 100000)
    l2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f    1" % (
        num % 100000, inc, node % 360.0, round(ecc * 1e7), argp % 360.0, ma % 360.0, mm)
    l1 = l1.ljust(68)[:68]
    l2 = l2.ljust(68)[:68]
    return l1 + str(checksum(l1)), l2 + str(checksum(l2))


def mean_motion(alt_km):
    a = 6378.137 + alt_km
    return 86400.0 / (2 * math.pi * math.sqrt(a ** 3 / 398600.4418))


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(20261228)
    sets = [tle(1, 98.0, 10.0, 0.001, 0.0, 0.0, mean_motion(700))]
    for n in range(2, count + 1):
        kind = rng.random()
        if n < 12:  # planted: the primary's plane, other phases
            sets.append(tle(n, 98.0 + rng.uniform(-0.2, 0.2), 10.0 + rng.uniform(-0.5, 0.5), 0.001,
                            0.0, rng.uniform(-1.5, 1.5), mean_motion(700 + rng.uniform(-3, 3))))
        elif kind < 0.7:
            sets.append(tle(n, rng.uniform(0, 180), rng.uniform(0, 360), rng.uniform(0, 0.02),
                            rng.uniform(0, 360), rng.uniform(0, 360), mean_motion(rng.uniform(300, 2000))))
        elif kind < 0.85:
            sets.append(tle(n, rng.uniform(0, 70), rng.uniform(0, 360), rng.uniform(0, 0.01),
                            rng.uniform(0, 360), rng.uniform(0, 360), mean_motion(rng.uniform(2000, 30000))))
        elif kind < 0.95:
            sets.append(tle(n, rng.uniform(0, 3), rng.uniform(0, 360), 0.0002, 0.0,
                            rng.uniform(0, 360), 1.0027))
        else:
            sets.append(tle(n, 63.4, rng.uniform(0, 360), 0.72, 270.0, rng.uniform(0, 360), 2.006))
    with open(out, "w") as f:
        for i, (a, b) in enumerate(sets):
            f.write("SET%d\n%s\n%s\n" % (i + 1, a, b))


if __name__ == "__main__":
    main()
