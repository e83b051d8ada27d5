#!/usr/bin/python3
"""Writes engine trajectory files in the layout the trajectory reader expects, with
python3-numpy, and the values they hold.

tests/data/od/PE_Trj21.bin: a header group (skip 1 group, 2 satellites with IDs 21 and 5,
7 values each, d = 3, capacity 10 points), one skipped group, two data groups of 3 and 2
points and an end group. PE_Trj22.bin: the same with a capacity of 4 points.
tests/data/od/PE_Trj21.txt: per satellite and point "id jed x y z vx vy vz".
Run once by hand; the tests read the files and never need Python.
"""
import os
import sys

import numpy as np

GROUP = 16 * 128


def records(groups):
    """The groups as unformatted sequential records of 128 doubles."""
    out = bytearray(np.array([1024], "<i4").tobytes())
    for g in groups:
        assert len(g) == GROUP
        for r in range(16):
            out += np.array(g[128 * r:128 * (r + 1)], "<f8").tobytes()
            out += np.array([1024, 1024], "<i4").tobytes()
    return bytes(out)


def main():
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "od")
    ids, n, k, d = [21, 5], 2, 7, 3
    base = 2454282.5  # 1 Jul 2007 00:00 (Julian ephemeris date)
    rows, groups = [], []
    for cap, name in ((10, "PE_Trj21.bin"), (4, "PE_Trj22.bin")):
        header = np.zeros(GROUP)
        header[1], header[6], header[7], header[9], header[19] = 1, n, k, d, cap
        header[300:302] = ids
        groups = [header, np.full(GROUP, 7.0)]  # the second group is skipped
        rows = []
        point = 0
        for m in (3, 2):
            g = np.zeros(GROUP)
            g[0], g[2], g[3], g[4] = 1.0, 1000.0, 1000.0 + (base - 2430000.5) * 86400.0, m
            for i in range(m):
                secs = 43200.0 + 60.0 * point
                g[5 + i] = secs
                for s, sid in enumerate(ids):
                    at = 2 * d + 5 + (i * n + s) * k
                    vals = [7.0e6 + 1000.0 * point + sid, -2.0e6 + 10.0 * point, 1.5e5 * (s + 1),
                            -10.5 + point, 7500.25 - sid, 0.125 * point, 99.0]
                    g[at:at + k] = vals
                    rows.append((sid, base + secs / 86400.0, vals[:6]))
                point += 1
            groups.append(g)
        end = np.zeros(GROUP)
        end[0] = 9.5e9
        groups.append(end)
        with open(os.path.join(here, name), "wb") as fh:
            fh.write(records(groups))
    with open(os.path.join(here, "PE_Trj21.txt"), "w") as fh:
        for sid, jed, v in rows:
            fh.write("%d %.17g %s\n" % (sid, jed, " ".join("%.17g" % x for x in v)))


main()
