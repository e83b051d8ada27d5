#!/usr/bin/python3
"""Reference values for the long-term predictor's numerical tools (run once; output checked in).

tolvik_numerics.txt:
  gl NODE WEIGHT          the 8-point Gauss-Legendre rule on [-1, 1] (numpy leggauss)
  kepler M e E            Kepler's equation E - e sin E = M solved by scipy brentq
usage: make_tolvik_numerics_reference.py OUTPUT.txt   (needs python3-numpy, python3-scipy)
"""
import math
import sys

import numpy as np
from scipy.optimize import brentq


def main():
    with open(sys.argv[1], "w") as f:
        f.write("# from tools/make_tolvik_numerics_reference.py\n")
        nodes, weights = np.polynomial.legendre.leggauss(8)
        for x, w in zip(nodes, weights):
            f.write("gl %.17e %.17e\n" % (x, w))
        for e in (0.0, 0.01, 0.3, 0.7, 0.9, 0.99):
            for m in (0.0, 0.5, -0.5, 1e-6, 2.0, -3.0, math.pi, 7.0):
                mr = math.remainder(m, 2.0 * math.pi)
                if mr == 0.0:
                    ecc = 0.0
                else:
                    ecc = brentq(lambda x: x - e * math.sin(x) - mr, -math.pi - 1, math.pi + 1,
                                 xtol=1e-15, rtol=8.9e-16)
                f.write("kepler %.17e %.17e %.17e\n" % (m, e, ecc))


if __name__ == "__main__":
    main()
