#!/usr/bin/python3
"""Times python3-skyfield on the access case of bench/bench_access.cpp and prints its median
beside ours and their ratio.

The case: the ISS element set of tools/make_access_reference.py, a WGS84 site at 38 N 77 W,
100 m, over the 7 days from 2008-09-20 12:00 UTC; access where the elevation is at least
10 deg and the range at most 1313 km. Skyfield's side: find_events for the elevation (it
stops at 0.5 s) with every rise and set refined by scipy's brentq to 1 ms, and the range
windows by find_discrete to 1 ms; the satellite is propagated by skyfield's own SGP4 as the
search asks for it. Our side: BM_AccessFromElements/7 (our SGP4 at 60 s, then the search) and
BM_AccessSearch/7 (the search alone), from the benchmark program.

  /usr/bin/python3 tools/bench_access_peer.py [path of bench_access]

Medians of five runs each."""
import json
import math
import os
import statistics
import subprocess
import sys
import time

from scipy.optimize import brentq
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.searchlib import find_discrete

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
MIN_EL, MAX_RANGE_KM = 10.0, 1313.0


def skyfield_once(ts):
    sat = EarthSatellite(L1, L2, "ISS", ts)
    site = wgs84.latlon(38.0, -77.0, elevation_m=100.0)
    t0, t1 = ts.utc(2008, 9, 20, 12), ts.utc(2008, 9, 27, 12)
    diff = sat - site
    times, events = sat.find_events(site, t0, t1, altitude_degrees=MIN_EL)

    def el(days):
        alt, _, _ = diff.at(ts.tt_jd(days)).altaz()
        return alt.degrees - MIN_EL

    edges = []
    for t, e in zip(times, events):
        if e == 1:
            continue
        a = t.tt - 5.0 / 86400.0
        b = t.tt + 5.0 / 86400.0
        edges.append(brentq(el, a, b, xtol=1e-3 / 86400.0))

    def within(t):
        return diff.at(t).distance().km <= MAX_RANGE_KM

    within.step_days = 60.0 / 86400.0
    rt, rv = find_discrete(t0, t1, within, epsilon=1e-3 / 86400.0)
    return len(edges), len(rt)


def peer_median(runs=5):
    ts = load.timescale()
    out = []
    for _ in range(runs):
        start = time.perf_counter()
        skyfield_once(ts)
        out.append(time.perf_counter() - start)
    return statistics.median(out)


def ours(binary):
    env = dict(os.environ, PYX_HOME=os.path.join(ROOT, "data"))
    run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True, env=env)
    medians = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
            medians[b["run_name"]] = b["real_time"] * scale
    return medians


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench", "bench", "bench_access")
    m = ours(binary)
    peer = peer_median()
    full, search = m["BM_AccessFromElements/7"], m["BM_AccessSearch/7"]
    print("skyfield find_events + brentq/find_discrete to 1 ms, 7 days: median %.1f ms" % (peer * 1e3))
    print("ours, SGP4 then the search, 7 days:                   median %.3f ms  (%.0fx faster)" % (full * 1e3, peer / full))
    print("ours, the search alone, 7 days:                       median %.3f ms  (%.0fx faster)" % (search * 1e3, peer / search))
    for d in (1, 7, 28):
        key = "BM_AccessSearch/%d" % d
        if key in m:
            print("ours, the search alone, %2d days: median %.3f ms, %.3f ms a day" % (d, m[key] * 1e3, m[key] * 1e3 / d))


if __name__ == "__main__":
    main()
