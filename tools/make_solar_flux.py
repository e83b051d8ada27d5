#!/usr/bin/python3
"""Writes the orbit lifetime's solar flux file from the published monthly predictions in
data/SolarFlux/msafe-2026-11-f10-prd.txt (see data/SolarFlux/README.md).

Flux file: one header line of seven integers (first year, first month, last year, last
month, two unused 0s, row count), then a row per month: year, month, F10.7 upper, F10.7
nominal, Ap upper, Ap nominal. Upper is the 95 % percentile, nominal the 50 % one.

usage: make_solar_flux.py OUTPUT [PREDICTIONS]
"""
import os
import sys

MONTHS = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC".split()
HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, "..", "data", "SolarFlux", "msafe-2026-11-f10-prd.txt")


def read(path):
    rows = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) != 8 or w[1] not in MONTHS:
                continue
            year = int(float(w[0]))
            month = MONTHS.index(w[1]) + 1
            f95, f50, _, a95, a50, _ = map(float, w[2:])
            rows.append((year, month, f95, f50, a95, a50))
    for (y0, m0, *_), (y1, m1, *_) in zip(rows, rows[1:]):
        if 12 * y1 + m1 != 12 * y0 + m0 + 1:
            sys.exit("error: %s: month %d-%02d does not follow %d-%02d" % (path, y1, m1, y0, m0))
    if not rows:
        sys.exit("error: %s holds no monthly rows" % path)
    return rows


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    rows = read(sys.argv[2] if len(sys.argv) > 2 else DEFAULT)
    out = sys.argv[1]
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d %d %d %d 0 0 %d\n" % (rows[0][0], rows[0][1], rows[-1][0], rows[-1][1], len(rows)))
        for r in rows:
            f.write("%d %d %.1f %.1f %.1f %.1f\n" % r)
    os.replace(tmp, out)
    print("wrote", out, len(rows), "months")
    return 0


if __name__ == "__main__":
    sys.exit(main())
