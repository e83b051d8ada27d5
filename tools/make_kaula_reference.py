#!/usr/bin/python3
"""Reference values of Kaula's inclination and eccentricity functions (run once; checked in).

kaula_reference.txt:
  F n m p i F(i)          Kaula's general inclination-function sum, exact rational
                          coefficients (fractions) and 50-digit sines and cosines (mpmath)
  G n p q e G/e^|q|       the eccentricity function as the Hansen coefficient
                          X_{n-2p+q}^{-(n+1), n-2p}(e) = (1/2 pi) int (r/a)^-(n+1)
                          cos((n-2p) f - (n-2p+q) M) dM by scipy quadrature; e = 0 rows
                          (q = 0 only) are 1
usage: make_kaula_reference.py OUTPUT.txt   (needs python3-scipy, python3-mpmath)
"""
import math
import sys
from fractions import Fraction
from math import comb, factorial

import mpmath
from scipy.integrate import quad
from scipy.optimize import brentq


def incl(n, m, p, i):
    mpmath.mp.dps = 50
    si, ci = mpmath.sin(mpmath.mpf(i)), mpmath.cos(mpmath.mpf(i))
    k = (n - m) // 2
    total = mpmath.mpf(0)
    for t in range(0, min(p, k) + 1):
        coef = Fraction(factorial(2 * n - 2 * t),
                        factorial(t) * factorial(n - t) * factorial(n - m - 2 * t)
                        * 2 ** (2 * n - 2 * t))
        for s in range(0, m + 1):
            inner = 0
            for c in range(0, n - m - 2 * t + s + 1):
                if 0 <= p - t - c <= m - s:
                    inner += comb(n - m - 2 * t + s, c) * comb(m - s, p - t - c) * (-1 if (c - k) % 2 else 1)
            c = coef * comb(m, s) * inner
            total += mpmath.mpf(c.numerator) / c.denominator * si ** (n - m - 2 * t) * ci ** s
    return float(total)


def hansen(n, p, q, e):
    """G_npq(e) by quadrature over the mean anomaly."""
    if e == 0.0:
        return 1.0 if q == 0 else 0.0
    eta = math.sqrt(1 - e * e)
    mm, kk = n - 2 * p, n - 2 * p + q

    def integrand(M):
        E = brentq(lambda x: x - e * math.sin(x) - M, -1.0, 2 * math.pi + 1.0, xtol=1e-15)
        r = 1 - e * math.cos(E)
        f = 2 * math.atan2(math.sqrt(1 + e) * math.sin(E / 2), math.sqrt(1 - e) * math.cos(E / 2))
        return r ** (-(n + 1)) * math.cos(mm * f - kk * M)
    v = quad(integrand, 0.0, 2 * math.pi, epsabs=1e-15, epsrel=1e-13, limit=400)[0]
    return v / (2 * math.pi)


def main():
    with open(sys.argv[1], "w") as out:
        out.write("# Kaula functions, from tools/make_kaula_reference.py\n")
        for (n, m, p) in ((2, 0, 1), (2, 2, 0), (3, 1, 1), (4, 0, 2), (5, 3, 2), (6, 2, 4),
                          (12, 12, 6), (14, 13, 7), (20, 14, 9)):
            for i in (0.1, 0.9, 1.7, 2.8):
                out.write("F %d %d %d %.17g %.17e\n" % (n, m, p, i, incl(n, m, p, i)))
        for (n, p, q) in ((2, 1, 0), (2, 0, 1), (2, 1, -1), (2, 0, -2), (3, 1, 1), (3, 2, -1),
                          (4, 2, 0), (4, 1, 3), (5, 2, 1), (5, 4, -2), (6, 3, 0), (6, 1, -2),
                          (14, 7, 0), (14, 7, 1), (14, 6, -1)):
            for e in (0.0, 0.001, 0.05, 0.3):
                if e == 0.0 and q != 0:
                    continue
                g = hansen(n, p, q, e)
                out.write("G %d %d %d %.17g %.17e\n" % (n, p, q, e, g / e ** abs(q) if q else g))


if __name__ == "__main__":
    main()
