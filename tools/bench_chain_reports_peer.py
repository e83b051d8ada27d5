#!/usr/bin/python3
"""The peer of BM_AngleBetween in bench/bench_chain_reports.cpp, with numpy and scipy's brentq.

  tools/bench_chain_reports_peer.py [BENCH_BINARY]

The chain tle-40001 -> tle-40002 -> tle-40009 of the benchmark's Walker satellites
(tools/bench_chains_peer.py writes their element sets): the angle at tle-40002 between the
other two over 7 days at 60 s, limited to at most 125 and at least 95 degrees, as the program's
report does it. Outside the timing, as the program has them before its report: every
satellite's Earth-fixed positions every 60 s (skyfield's SGP4, ITRS) and the strand's
intervals (where the line from tle-40002 to tle-40009 misses the WGS84 ellipsoid, as
tools/make_chain_reference.py tests it; the neighbours in one plane always see each other),
refined with brentq. Timed: over each
interval, the sample times (its start, every 60 s, its stop), the three positions there by
Lagrange interpolation of order 4 (numpy), the angles (numpy), then the maximum filter (each
crossing found with brentq on the interpolated angle, the samples above dropped) and the
minimum filter on what is left. With the benchmark program given, runs its BM_AngleBetween/1/60
too and prints both medians and the ratio.

Run: /usr/bin/python3 tools/bench_chain_reports_peer.py ...  (from the repository root)
"""
import json
import math
import os
import statistics
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import brentq
from skyfield.api import EarthSatellite
from skyfield.framelib import itrs

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_chains_peer as walker  # noqa: E402
import make_chain_reference as chref  # noqa: E402

SPAN = 7 * 86400.0
STEP = 60.0
MIN_ANGLE, MAX_ANGLE = math.radians(95.0), math.radians(125.0)
ORDER = 4


class Table:
    """Positions every 60 s and their order-4 Lagrange interpolation."""

    def __init__(self, sat):
        self.t = np.arange(0.0, SPAN + STEP, STEP)
        self.p = sat.at(walker.when(self.t)).frame_xyz(itrs).m.T.copy()

    def at(self, times):
        times = np.atleast_1d(times)
        i = np.clip(np.searchsorted(self.t, times) - ORDER // 2, 0, len(self.t) - ORDER - 1)
        idx = i[:, None] + np.arange(ORDER + 1)[None, :]
        x = self.t[idx]
        w = np.ones_like(x)
        for j in range(ORDER + 1):
            for m in range(ORDER + 1):
                if m != j:
                    w[:, j] *= (times - x[:, m]) / (x[:, j] - x[:, m])
        return np.einsum("nj,njk->nk", w, self.p[idx])

    def pos(self, sec):
        return self.at(sec)[0]


def angles(tables, times):
    p1, p2, p3 = (tb.at(times) for tb in tables)
    u, v = p1 - p2, p3 - p2
    return np.arctan2(np.linalg.norm(np.cross(u, v), axis=1), np.einsum("nk,nk->n", u, v))


def strand(tables):
    # the reference script's window search, over this span
    chref.SPAN = SPAN
    return chref.windows(lambda t: chref.clearance(tables[1], tables[2], t), tables[0].t)


def limit(tables, t, a, value, sign):
    """Keeps sign * angle <= sign * value: the samples within, and a point at each crossing."""
    g = sign * (a - value)
    keep = g <= 0
    cross = np.nonzero((g[:-1] > 0) != (g[1:] > 0))[0]
    tc = [brentq(lambda x: sign * (angles(tables, x)[0] - value), t[i], t[i + 1], xtol=0.005) for i in cross]
    tt = np.concatenate((t[keep], tc))
    aa = np.concatenate((a[keep], np.full(len(tc), value)))
    order = np.argsort(tt, kind="stable")
    return tt[order], aa[order]


def report(tables, intervals):
    rows = 0
    for s, e in intervals:
        t = np.concatenate(([s], np.arange(s + STEP, e, STEP), [e]))
        a = angles(tables, t)
        t, a = limit(tables, t, a, MAX_ANGLE, 1.0)
        if len(t):
            t, a = limit(tables, t, a, MIN_ANGLE, -1.0)
        rows += len(t)
    return rows


def ours(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=BM_AngleBetween/1/60$",
                          "--benchmark_repetitions=5"], capture_output=True, text=True, check=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0].get("time_unit", "ns")]
    return statistics.median(b["real_time"] * unit for b in runs), runs[0].get("samples")


def main():
    sets = walker.walker()
    sats = [EarthSatellite(sets[k][0], sets[k][1], "s%d" % k, walker.ts) for k in (0, 1, 8)]
    tables = [Table(s) for s in sats]
    intervals = strand(tables)
    times, rows = [], 0
    for _ in range(5):
        t0 = time.perf_counter()
        rows = report(tables, intervals)
        times.append(time.perf_counter() - t0)
    peer = statistics.median(times)
    print("peer (numpy + brentq): %d intervals, %d rows, median %.6f s" % (len(intervals), rows, peer))
    if len(sys.argv) > 1:
        mine, samples = ours(sys.argv[1])
        print("ours: %s rows, median %.6f s" % (samples, mine))
        print("ratio: %.1fx (target 10x)" % (peer / mine))


if __name__ == "__main__":
    main()
