#!/usr/bin/python3
"""Writes src/astro/propagators/vorl/QoVorlHarrisMean.inc, the published Harris-Priester
densities for mean solar activity (100-1000 km, minimum and maximum), from the table in
../shared/data/atmosphere/harris-priester-mean-activity.txt (its source is named there and
is carried into the generated file).

Run: /usr/bin/python3 tools/make_harris_priester_table.py [TABLE]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = os.path.join("shared", "data", "atmosphere", "harris-priester-mean-activity.txt")
# the shared data beside the checkout, or beside the folder of work trees
CANDIDATES = [os.path.join(HERE, "..", "..", NAME), os.path.join(HERE, "..", "..", "..", NAME)]
SRC = sys.argv[1] if len(sys.argv) > 1 else next(
    (c for c in CANDIDATES if os.path.isfile(c)), CANDIDATES[0])
OUT = os.path.join(HERE, "..", "src", "astro", "propagators", "vorl", "QoVorlHarrisMean.inc")


def main():
    rows, source = [], []
    with open(SRC) as f:
        for line in f:
            if line.startswith("#"):
                if "Source" in line or "section" in line:
                    source.append(line.strip("# \n"))
                continue
            w = line.split()
            if len(w) == 3:
                rows.append((float(w[0]), float(w[1]), float(w[2])))
    if len(rows) != 50:
        sys.exit("error: %s: expected 50 rows, read %d" % (SRC, len(rows)))
    with open(OUT, "w") as f:
        f.write("// Made by tools/make_harris_priester_table.py: Harris-Priester densities for mean solar\n")
        f.write("// activity, height (km), minimum and maximum (kg/m^3).\n")
        for s in source:
            f.write("// %s\n" % s)
        f.write("constexpr int kMeanRows = %d;\n" % len(rows))
        f.write("constexpr double kMeanTable[kMeanRows][3] = {\n")
        for h, lo, hi in rows:
            f.write("    {%.1f, %.4e, %.4e},\n" % (h, lo, hi))
        f.write("};\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
