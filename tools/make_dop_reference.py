#!/usr/bin/python3
"""Reference table for the DOP tests (run once; output checked in).

dop_reference.txt: random sets of line-of-sight directions (unit vectors above the
horizontal of a North-East-Down frame), their DOP values from numpy's inverse of H^T H, and
the best four found by brute force over every combination (first in lexicographic order
among equal GDOP).
  n  x1 y1 z1 ... xn yn zn  G P H V T  i1 i2 i3 i4  G4 P4 H4 V4 T4
"""
import itertools
import math
import random
import numpy as np


def dop(vs):
    H = np.hstack([np.array(vs), np.ones((len(vs), 1))])
    q = np.diag(np.linalg.inv(H.T @ H))
    return [math.sqrt(q.sum()), math.sqrt(q[:3].sum()), math.sqrt(q[:2].sum()),
            math.sqrt(q[2]), math.sqrt(q[3])]


def main():
    rng = random.Random(102)
    rows = []
    for n in (4, 5, 6, 8, 12, 12, 16, 20, 31, 33):
        vs = []
        for _ in range(n):
            az = rng.uniform(0, 2 * math.pi)
            el = rng.uniform(math.radians(5), math.radians(88))
            vs.append([math.cos(el) * math.cos(az), math.cos(el) * math.sin(az), -math.sin(el)])
        all_ = dop(vs)
        best, bidx = math.inf, None
        for c in itertools.combinations(range(n), 4):
            try:
                g = dop([vs[i] for i in c])[0]
            except np.linalg.LinAlgError:
                continue
            if g < best:
                best, bidx = g, c
        b4 = dop([vs[i] for i in bidx])
        flat = [x for v in vs for x in v]
        rows.append(" ".join([str(n)] + ["%.17g" % x for x in flat + all_] +
                             [str(i) for i in bidx] + ["%.17g" % x for x in b4]))
    with open("tests/data/geom/dop_reference.txt", "w") as out:
        out.write("# made by tools/make_dop_reference.py\n" + "\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
