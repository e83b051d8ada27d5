#!/usr/bin/python3
"""The peer of bench/bench_chains.cpp, from python3-skyfield and python3-scipy.

  tools/bench_chains_peer.py write            writes bench/chains_walker.tce, the element sets
                                              of the benchmark: 24 satellites, 3 planes of 8
                                              (a Walker pattern 24/3/1 at 55 deg, 800 km);
  tools/bench_chains_peer.py [BENCH_BINARY]   times, on this machine, what the benchmark times:
                                              the accesses of every site-satellite pair of the
                                              chain Sites (any) -> Satellites (at least 2) ->
                                              one site over a day (skyfield's find_events, each
                                              rise and set refined with brentq to 1 us), and the
                                              composition of the chain from them with this
                                              script's interval algebra; with the benchmark
                                              program given, runs it too and prints both
                                              medians and the ratios.

Run: /usr/bin/python3 tools/bench_chains_peer.py ...  (from the repository root)
"""
import json
import math
import statistics
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import brentq
from skyfield.api import EarthSatellite, load, wgs84

# the sites of the benchmark (lat, lon deg); the last one ends the chain
SITES = [(38.0, -77.0), (40.4, -3.7), (35.7, 139.7), (-33.9, 151.2), (51.5, -0.1), (-23.5, -46.6),
         (19.4, -99.1), (55.8, 37.6), (1.35, 103.8), (64.1, -21.9)]
LAST = (-34.6, -58.4)
MIN_EL = 10.0
EPOCH_DAY = 264.5  # 2008 day of year, 20 Sep 2008 12:00 UTC
ts = load.timescale()


def checksum(line):
    return str(sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68]) % 10)


def walker():
    mu, re = 398600.4418, 6378.137
    a = re + 800.0
    n = math.sqrt(mu / a ** 3) * 86400 / (2 * math.pi)  # rev/day
    sets = []
    for p in range(3):
        for s in range(8):
            k = p * 8 + s
            num = 40001 + k
            node = p * 120.0
            ma = (s * 45.0 + p * 15.0) % 360.0
            l1 = "1 %05dU 08001A   08%012.8f  .00000000  00000-0  00000-0 0  999" % (num, EPOCH_DAY)
            l2 = "2 %05d  55.0000 %8.4f 0001000   0.0000 %8.4f %11.8f    1" % (num, node, ma, n)
            l1, l2 = l1[:68], l2[:68]
            sets.append((l1 + checksum(l1), l2 + checksum(l2)))
    return sets


def write():
    with open("bench/chains_walker.tce", "w") as f:
        for l1, l2 in walker():
            f.write(l1 + "\n" + l2 + "\n")


def when(sec):
    return ts.utc(2008, 9, 20, 12, 0, np.asarray(sec))


def access(sat, lat, lon, span):
    site = wgs84.latlon(lat, lon)
    t0, t1 = when(0.0), when(span)
    times, events = sat.find_events(site, t0, t1, altitude_degrees=MIN_EL)
    diff = sat - site

    def f(s):
        alt, _, _ = diff.at(when(s)).altaz()
        return alt.degrees - MIN_EL

    out, start = [], 0.0 if f(0.0) >= 0 else None
    for t, e in zip(times, events):
        if e == 1:
            continue
        s = (t - t0) * 86400.0
        a, b = max(0.0, s - 5.0), min(span, s + 5.0)
        # an event at an end of the span has no sign change around it: it stays as found
        x = brentq(f, a, b, xtol=1e-6) if f(a) * f(b) < 0 else s
        if e == 0:
            start = x
        elif start is not None:
            out.append((start, x))
            start = None
    if start is not None:
        out.append((start, span))
    return out


def inter(a, b):
    out, i, j = [], 0, 0
    while i < len(a) and j < len(b):
        s, e = max(a[i][0], b[j][0]), min(a[i][1], b[j][1])
        if s < e:
            out.append((s, e))
        if a[i][1] < b[j][1]:
            i += 1
        else:
            j += 1
    return out


def union(a, b):
    out = []
    for s, e in sorted(a + b):
        if out and s <= out[-1][1]:
            out[-1] = (out[-1][0], max(out[-1][1], e))
        else:
            out.append((s, e))
    return out


def at_least(lists, k):
    ev = sorted([(s, 1) for l in lists for s, _ in l] + [(e, -1) for l in lists for _, e in l])
    out, c, start = [], 0, None
    for t, d in ev:
        c += d
        if d > 0 and c == k and start is None:
            start = t
        if d < 0 and c == k - 1 and start is not None:
            out.append((start, t))
            start = None
    return out


def compose(links):
    sat_count = len(links["last"])
    per = []
    for k in range(sat_count):
        reach = []
        for site in range(len(SITES)):
            reach = union(reach, links["sites"][site][k])
        per.append(inter(reach, links["last"][k]))
    complete = at_least(per, 2)
    strands = [inter(inter(links["sites"][i][k], links["last"][k]), complete)
               for i in range(len(SITES)) for k in range(sat_count)]
    return complete, strands


def median_of(fn, runs):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def ours(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=BM_Chain(Whole|Composition)/1(/|$)"],
                         capture_output=True, text=True, check=True).stdout
    data = json.loads(out)
    got = {}
    for b in data["benchmarks"]:
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
        got.setdefault(b["run_name"].split("/iterations")[0], []).append(b["real_time"] * unit)
    return {k: statistics.median(v) for k, v in got.items()}


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "write":
        write()
        return
    sats = [EarthSatellite(l1, l2, "s%d" % i, ts) for i, (l1, l2) in enumerate(walker())]
    span = 86400.0
    links = {}

    def all_access():
        links["sites"] = [[access(s, lat, lon, span) for s in sats] for lat, lon in SITES]
        links["last"] = [access(s, LAST[0], LAST[1], span) for s in sats]

    whole = median_of(lambda: (all_access(), compose(links)), 1)
    comp = median_of(lambda: compose(links), 5)
    print("peer (skyfield find_events + brentq, own interval algebra), a day:")
    print("  whole %.3f s, composition %.6f s" % (whole, comp))
    if len(sys.argv) > 1:
        o = ours(sys.argv[1])
        w, c = o.get("BM_ChainWhole/1"), o.get("BM_ChainComposition/1")
        print("ours: whole %.6f s, composition %.6f s" % (w, c))
        print("ratios: whole %.0fx (target 20x), composition %.0fx (target 50x)" % (whole / w, comp / c))


if __name__ == "__main__":
    main()
