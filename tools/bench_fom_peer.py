#!/usr/bin/python3
"""Times numpy on the static figure-of-merit values of bench/bench_fom.cpp and prints its
medians beside ours and their ratios.

The case: the points of the bench's Global 1-degree grid, each holding a day of accesses of
24 assets drawn by the bench's own generator (the same 64-bit LCG from the same seed, so the
intervals are the same); the static value of nine types over every point, as the program's
value functions define them. numpy's side works on all points at once: the intervals padded
into arrays sorted by start, running stops by maximum.accumulate, gaps, union lengths and
counts by vector operations (NAssetCoverage by sorting the start and stop events). Both sides'
sums over the grid are compared, so that both computed the same thing.

  /usr/bin/python3 tools/bench_fom_peer.py [path of bench_fom]

Medians of five runs each."""
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
DAY = 86400.0
MASK = (1 << 64) - 1


def intervals(n_points):
    """The bench's accesses: per point, per asset 1..24, four draws of a pass."""
    seed = 12345
    starts = [[] for _ in range(n_points)]
    stops = [[] for _ in range(n_points)]

    def nxt():
        nonlocal seed
        seed = (seed * 6364136223846793005 + 1442695040888963407) & MASK
        return (seed >> 11) / 9007199254740992.0

    for p in range(n_points):
        for _a in range(24):
            for _k in range(4):
                if nxt() < 0.5:
                    continue
                s = nxt() * (DAY - 900)
                starts[p].append(s)
                stops[p].append(s + 300 + 600 * nxt())
    width = max(len(s) for s in starts)
    st = np.full((n_points, width), np.inf)
    sp = np.full((n_points, width), np.inf)
    for p in range(n_points):
        o = np.argsort(starts[p], kind="stable")
        st[p, :len(o)] = np.array(starts[p])[o]
        sp[p, :len(o)] = np.array(stops[p])[o]
    return st, sp


def gaps(st, sp):
    """Every gap length of each point (0 where there is none): the leading gap in the first
    column, the gaps between accesses, the trailing gap in the last."""
    valid = np.isfinite(st)
    run = np.maximum.accumulate(np.where(valid, sp, -np.inf), axis=1)
    prev = np.concatenate([np.zeros((st.shape[0], 1)), run[:, :-1]], axis=1)
    between = np.where(valid, np.maximum(st - prev, 0.0), 0.0)
    last = run[:, -1]
    trailing = np.where(np.isfinite(last), np.maximum(DAY - last, 0.0), DAY)
    return np.concatenate([between, trailing[:, None]], axis=1)


def count(st, sp):
    return np.isfinite(st).sum(axis=1)


def covered(st, sp):
    valid = np.isfinite(st)
    run = np.maximum.accumulate(np.where(valid, sp, -np.inf), axis=1)
    prev = np.concatenate([np.full((st.shape[0], 1), -np.inf), run[:, :-1]], axis=1)
    return np.where(valid, np.maximum(sp - np.maximum(st, prev), 0.0), 0.0).sum(axis=1)


def most_in_progress(st, sp):
    valid = np.isfinite(st)
    ev_t = np.concatenate([np.where(valid, st, np.inf), np.where(valid, sp, np.inf)], axis=1)
    ev_d = np.concatenate([np.ones_like(st), -np.ones_like(sp)], axis=1)
    order = np.argsort(ev_t, axis=1, kind="stable")
    running = np.cumsum(np.take_along_axis(ev_d, order, axis=1), axis=1)
    return np.where(np.isfinite(np.take_along_axis(ev_t, order, axis=1)), running, 0).max(axis=1)


def tag(st, sp):
    return (gaps(st, sp) ** 2).sum(axis=1) / DAY


# The static value of each type over the whole day, as the program defines it.
TYPES = {
    "SimpleCoverage": lambda st, sp: (count(st, sp) > 0).astype(float),
    "NAssetCoverage": lambda st, sp: most_in_progress(st, sp).astype(float),
    "CoverageTime": lambda st, sp: 100.0 * covered(st, sp) / DAY,
    "RevisitTime": lambda st, sp: np.where(count(st, sp) > 0, gaps(st, sp).max(axis=1), DAY),
    "AccessDuration": lambda st, sp: np.where(np.isfinite(st), sp - st, 0.0).sum(axis=1) / np.maximum(count(st, sp), 1),
    "NumberOfAccesses": lambda st, sp: count(st, sp).astype(float),
    "NumberOfGaps": lambda st, sp: (gaps(st, sp) > 0).sum(axis=1).astype(float),
    "TimeAverageGap": tag,
    "ResponseTime": lambda st, sp: tag(st, sp) / 2.0,
}


def timed(fn, st, sp, runs=5):
    times, out = [], None
    for _ in range(runs):
        t = time.perf_counter()
        out = fn(st, sp)
        times.append(time.perf_counter() - t)
    return statistics.median(times), out


def ours(binary):
    env = dict(os.environ, PYX_HOME=os.path.join(ROOT, "data"))
    run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True, env=env)
    medians, counters = {}, {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
            name = b["run_name"]
            medians[name] = b["real_time"] * scale
            counters[name] = b
    return medians, counters


def main():
    np.seterr(invalid="ignore")  # the padding's inf - inf, masked out where it arises
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench", "bench", "bench_fom")
    m, c = ours(binary)
    n_points = int(c["BM_SimpleCoverage"]["points"])
    st, sp = intervals(n_points)
    peer_total = ours_total = 0.0
    for name, fn in TYPES.items():
        theirs, vals = timed(fn, st, sp)
        mine = m["BM_" + name]
        want = c["BM_" + name]["value_sum"]
        ok = abs(vals.sum() - want) <= 1e-9 * max(1.0, abs(want))
        peer_total += theirs
        ours_total += mine
        print("%-17s numpy %8.2f ms  ours %7.3f ms  %6.0fx  sums %s" % (
            name, theirs * 1e3, mine * 1e3, theirs / mine, "agree" if ok else "DIFFER %r %r" % (vals.sum(), want)))
    print("all nine over %d points: numpy %.1f ms, ours %.2f ms, %.0fx" % (n_points, peer_total * 1e3,
                                                                         ours_total * 1e3, peer_total / ours_total))
    for k in ("BM_DopStaticOverDetermined", "BM_DopStaticBestFour", "BM_DopValueAtOverDetermined",
              "BM_AnimationStepFourFoms"):
        if k in c:
            rate = c[k].get("point_samples_per_s")
            print("%s: median %.3f ms%s" % (k, m[k] * 1e3, ", %.2f M point-samples/s" % (rate / 1e6) if rate else ""))


if __name__ == "__main__":
    main()
