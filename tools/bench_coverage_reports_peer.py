#!/usr/bin/python3
"""Times numpy on the PercentCov rows of bench/bench_coverage_reports.cpp and prints its
median beside ours and their ratio.

The case: the points of the bench's Global 1-degree grid, each holding a day of accesses of
24 assets drawn by the bench's own generator (the same 64-bit LCG from the same seed, so the
intervals are the same), and the cell areas the bench writes (PYX_BENCH_AREAS). numpy's side
gives, at every 60 s of the day, the percent of the grid's area whose points an access holds
and the percent ever seen by then, with all points at once: the intervals padded into arrays,
one comparison of all of them per sample. The first row is compared with the bench's, so that
both computed the same thing.

  /usr/bin/python3 tools/bench_coverage_reports_peer.py [path of bench_coverage_reports]

Medians of five runs."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
DAY = 86400.0

sys.path.insert(0, HERE)
from bench_fom_peer import intervals  # noqa: E402  the same generator, padded with inf


def percent_rows(a, b, areas, total):
    times = np.arange(0.0, DAY + 30.0, 60.0)
    first = a.min(axis=1)
    inst = np.empty(times.size)
    accum = np.empty(times.size)
    for i, t in enumerate(times):
        held = ((a <= t) & (t <= b)).any(axis=1)
        inst[i] = 100.0 * areas[held].sum() / total
        accum[i] = 100.0 * areas[first <= t].sum() / total
    return times, inst, accum


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench", "bench", "bench_coverage_reports")
    with tempfile.TemporaryDirectory() as tmp:
        areas_file = os.path.join(tmp, "areas.txt")
        out_file = os.path.join(tmp, "out.json")
        env = dict(os.environ, PYX_BENCH_AREAS=areas_file)
        subprocess.run([exe, "--benchmark_filter=BM_PercentCov", "--benchmark_repetitions=5",
                        "--benchmark_out=" + out_file, "--benchmark_out_format=json"], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        with open(out_file) as f:
            runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
        areas = np.loadtxt(areas_file)
    ours = statistics.median(r["real_time"] for r in runs)  # ms
    first = runs[0]["first"]
    total = areas.sum()
    a, b = intervals(areas.size)
    peer = []
    for _ in range(5):
        t0 = time.perf_counter()
        _times, inst, _accum = percent_rows(a, b, areas, total)
        peer.append((time.perf_counter() - t0) * 1e3)
    if abs(inst[0] - first) > 1e-9 * max(1.0, abs(first)):
        sys.exit("the first percent differs: numpy %.12g, ours %.12g" % (inst[0], first))
    med = statistics.median(peer)
    print("PercentCov over a day at 60 s, %d points: ours %.1f ms, numpy %.1f ms, numpy / ours %.1f"
          % (areas.size, ours, med, med / ours))


if __name__ == "__main__":
    main()
