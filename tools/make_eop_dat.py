#!/usr/bin/python3
"""Writes EOP.dat (Earth orientation parameters) from an IERS C04 series.

Without a C04 file named, every C04 series that Debian packages on this machine carry is
read (python3-astropy's astropy/utils/iers/data/eopc04*, and the astropy-iers-data
package's where it is installed) and the one that reaches furthest is taken. Both C04
layouts are read: the 14 C04 one (year month day MJD x y UT1-UTC LOD dX dY and their
errors) and the 20 C04 one (year month day hour MJD x y UT1-UTC dX dY x-rate y-rate LOD and
their errors).

EOP.dat: the record count, then one record per line: MJD, x ("), sigma x, y ("),
sigma y, UT1-UTC (s), sigma UT1-UTC.

usage: make_eop_dat.py [--if-newer] OUTPUT [C04_FILE]
  --if-newer  write only when the series reaches past the last record of OUTPUT (or
              OUTPUT is missing); set-up runs it so.
"""
import glob
import os
import sys

PATTERNS = [
    "/usr/lib/python3/dist-packages/astropy/utils/iers/data/eopc04*",
    "/usr/lib/python3/dist-packages/astropy_iers_data/data/eopc04*",
    "/usr/share/astropy-iers-data/eopc04*",
]


def read_c04(path):
    """The records of a C04 file as (MJD, x, sx, y, sy, dut, sdut), in file order."""
    rows = []
    with open(path) as f:
        for line in f:
            w = line.split()
            if len(w) < 14 or not (len(w[0]) == 4 and w[0].isdigit()):
                continue
            try:
                if len(w) >= 21:  # 20 C04: an hour column before the MJD, rates before LOD
                    mjd = float(w[4])
                    x, y, dut = float(w[5]), float(w[6]), float(w[7])
                    sx, sy, sdut = float(w[13]), float(w[14]), float(w[15])
                else:
                    mjd = float(w[3])
                    x, y, dut = float(w[4]), float(w[5]), float(w[6])
                    sx, sy, sdut = float(w[10]), float(w[11]), float(w[12])
            except ValueError:
                continue
            if mjd != int(mjd):
                continue  # one record a day, at 0h UTC
            rows.append((int(mjd), x, sx, y, sy, dut, sdut))
    return rows


def last_mjd_of(eop_dat):
    try:
        with open(eop_dat) as f:
            lines = f.read().split("\n")
        last = [line for line in lines[1:] if line.strip()][-1]
        return int(float(last.split()[0]))
    except (OSError, IndexError, ValueError):
        return None


def main():
    args = sys.argv[1:]
    if_newer = "--if-newer" in args
    args = [a for a in args if a != "--if-newer"]
    if not args:
        print(__doc__)
        return 2
    out = args[0]
    sources = [args[1]] if len(args) > 1 else sorted(
        p for pat in PATTERNS for p in glob.glob(pat) if not os.path.basename(p).startswith("ReadMe"))
    best, best_rows = None, []
    for src in sources:
        rows = read_c04(src)
        if rows and (not best_rows or rows[-1][0] > best_rows[-1][0]):
            best, best_rows = src, rows
    if not best_rows:
        print("no IERS C04 series found (install python3-astropy, or name a C04 file)",
              file=sys.stderr)
        return 1
    held = last_mjd_of(out)
    if if_newer and held is not None and held >= best_rows[-1][0]:
        return 0
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % len(best_rows))
        f.write("\n".join("%d %.6f %.6f %.6f %.6f %.7f %.7f" % r for r in best_rows) + "\n")
    os.replace(tmp, out)
    print("wrote %s: %d records to MJD %d from %s" % (out, len(best_rows), best_rows[-1][0], best))
    return 0


if __name__ == "__main__":
    sys.exit(main())
