#!/usr/bin/python3
"""Writes EOP.dat (Earth orientation parameters) from the IERS C04 series that Debian's
python3-astropy ships (astropy/utils/iers/data/eopc04*.62-now).

EOP.dat: the record count, then one record per line: MJD, x ("), sigma x, y ("),
sigma y, UT1-UTC (s), sigma UT1-UTC.

usage: make_eop_dat.py OUTPUT [C04_FILE]
"""
import glob
import os
import sys


def find_c04():
    pats = ["/usr/lib/python3/dist-packages/astropy/utils/iers/data/eopc04*.62-now"]
    for p in pats:
        hits = sorted(glob.glob(p))
        if hits:
            return hits[0]
    raise SystemExit("no C04 file found; install python3-astropy")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    src = sys.argv[2] if len(sys.argv) > 2 else find_c04()
    rows = []
    with open(src) as f:
        for line in f:
            w = line.split()
            # data lines: year month day MJD x y UT1-UTC LOD dX dY and their errors
            if len(w) < 14 or not all(c.isdigit() for c in w[0]) or len(w[0]) != 4:
                continue
            mjd = int(w[3])
            x, y, dut = float(w[4]), float(w[5]), float(w[6])
            sx, sy, sdut = float(w[10]), float(w[11]), float(w[12])
            rows.append("%d %.6f %.6f %.6f %.6f %.7f %.7f" % (mjd, x, sx, y, sy, dut, sdut))
    tmp = sys.argv[1] + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % len(rows))
        f.write("\n".join(rows) + "\n")
    os.replace(tmp, sys.argv[1])
    print("wrote %s: %d records from %s" % (sys.argv[1], len(rows), os.path.basename(src)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
