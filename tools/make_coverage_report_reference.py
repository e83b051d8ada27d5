#!/usr/bin/python3
"""Coverage report references from numpy: tests/data/coverage/coverage_report_reference.txt.

Reads the accesses of tests/data/coverage/coverage_reference.txt (made by
make_coverage_reference.py from skyfield) and gives, from those intervals alone:

SAMPLE t covered accumulated: at every 60 s of the span (seconds from the epoch), leaving out
  the times within 1 s of an access edge, one character per point in file order: 1 when an
  access of any satellite holds t (covered), 1 when the first access starts at or before t
  (accumulated). The tests weight them with the grid's own cell areas.
GAP d p / ACCESS d p: the duration distributions, per whole per cent: line 0 the shortest
  duration at 0 %, then for each distinct whole per cent above 0 that the running share i / n
  of the sorted durations reaches, its first duration and 100 i / n, the last line repeated
  to 101 lines. Gaps are those of the union of a point's accesses inside [0, SPAN] (one of
  the whole span for a point never seen); accesses are every access of every satellite.

Run: /usr/bin/python3 tools/make_coverage_report_reference.py
"""
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "coverage")
STEP = 60.0
EDGE = 1.0


def read():
    span, points = 0.0, []
    with open(os.path.join(DATA, "coverage_reference.txt")) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "SPAN":
                span = float(w[1])
            elif w[0] == "POINT":
                points.append([])
            elif w[0] == "ACCESS":
                points[-1].append((float(w[2]), float(w[3])))
    return span, points


def gaps(ivs, span):
    if not ivs:
        return [span]
    a = np.array(sorted(ivs))
    # union: a new block starts where the start passes every earlier stop
    ends = np.maximum.accumulate(a[:, 1])
    starts_new = np.concatenate(([True], a[1:, 0] > ends[:-1]))
    blocks_start = a[starts_new, 0]
    idx = np.flatnonzero(starts_new)
    blocks_stop = np.maximum.reduceat(a[:, 1], idx)
    out = []
    if blocks_start[0] > 0:
        out.append(blocks_start[0])
    inner = blocks_start[1:] - blocks_stop[:-1]
    out.extend(inner[inner > 0].tolist())
    if blocks_stop[-1] < span:
        out.append(span - blocks_stop[-1])
    return out


def distribution(durations):
    d = np.sort(np.asarray(durations, dtype=float))
    n = d.size
    if n == 0:
        return [(0.0, 100.0)]
    i = np.arange(1, n + 1)
    whole = np.floor(100.0 * i / n)
    values, first = np.unique(whole, return_index=True)
    lines = [(d[0], 0.0)]
    for v, k in zip(values, first):
        if v > 0:
            lines.append((d[k], 100.0 * (k + 1) / n))
    while len(lines) < 101:
        lines.append(lines[-1])
    return lines


def main():
    span, points = read()
    out = ["# Made by tools/make_coverage_report_reference.py (numpy, from coverage_reference.txt).",
           "STEP %.1f" % STEP]
    edges = np.array([e for p in points for iv in p for e in iv])
    for t in np.arange(0.0, span + STEP / 2, STEP):
        if edges.size and np.min(np.abs(edges - t)) <= EDGE:
            continue
        cov, acc = [], []
        for p in points:
            a = np.array(p).reshape(-1, 2)
            cov.append("1" if a.size and np.any((a[:, 0] <= t) & (t <= a[:, 1])) else "0")
            acc.append("1" if a.size and np.min(a[:, 0]) <= t else "0")
        out.append("SAMPLE %.1f %s %s" % (t, "".join(cov), "".join(acc)))
    for d, p in distribution([g for p in points for g in gaps(p, span)]):
        out.append("GAP %.6f %.10f" % (d, p))
    for d, p in distribution([b - a for p in points for a, b in p]):
        out.append("ACCESS %.6f %.10f" % (d, p))
    with open(os.path.join(DATA, "coverage_report_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
