#!/usr/bin/python3
"""Converts the published EGM96 field (degree and order 2 to 21, fully normalised,
tide-free) into the unkeyed gravity-file layout the central-body reader takes: name, degree
and order, GM, reference radius, "Normalized", then "n m C S" rows (zonal rows "n 0 C").

usage: make_egm96_grv.py [INPUT] [OUTPUT]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
INPUT = "/work/shared/data/gravity/EGM96_to_21.txt"
OUTPUT = os.path.join(HERE, "..", "data", "PyxData", "CentralBodies", "Earth", "EGM96.grv")


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else INPUT
    out = sys.argv[2] if len(sys.argv) > 2 else OUTPUT
    gm = radius = None
    rows = []
    with open(src) as f:
        for line in f:
            if line.startswith("#"):
                m = re.search(r"GM\s*=\s*([0-9.eE+-]+)", line)
                if m:
                    gm = float(m.group(1))
                m = re.search(r"radius a\s*=\s*([0-9.eE+-]+)", line)
                if m:
                    radius = float(m.group(1))
                continue
            p = line.split()
            if len(p) < 4:
                continue
            rows.append((int(p[0]), int(p[1]), float(p[2]), float(p[3])))
    if gm is None or radius is None or not rows:
        raise SystemExit("%s: no GM, radius or coefficients" % src)
    degree = max(n for n, _, _, _ in rows)
    order = max(m for _, m, _, _ in rows)
    lines = ["EGM96", "%d %d" % (degree, order), "%.10e" % gm, "%.4f" % radius, "Normalized"]
    for n, m, c, s in sorted(rows):
        if m == 0:
            lines.append("%d %d %.12e" % (n, m, c))
        else:
            lines.append("%d %d %.12e %.12e" % (n, m, c, s))
    tmp = out + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out)
    print("wrote %s: degree %d, order %d, %d rows" % (out, degree, order, len(rows)))


if __name__ == "__main__":
    main()
