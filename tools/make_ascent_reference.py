#!/usr/bin/python3
"""Path lengths of the ascent tests (run once; output checked in).

ascent_lengths.txt: the length of the quarter ellipse with semi-axes S (along the ground)
and H (up), from scipy's adaptive quadrature of the arc-length integrand in the ellipse's
parametric angle.
  S H (m) length (m)
"""
import math
from scipy.integrate import quad

CASES = [(600e3, 150e3), (50e3, 200e3), (2000e3, 100e3), (5e3, 3e3), (120e3, 120e3)]


def main():
    with open('tests/data/astro/ascent_lengths.txt', 'w') as f:
        f.write('# S H length (tools/make_ascent_reference.py)\n')
        for S, H in CASES:
            L, _ = quad(lambda t: math.hypot(S * math.sin(t), H * math.cos(t)), 0.0, math.pi / 2,
                        epsabs=1e-9, epsrel=1e-14, limit=200)
            f.write('%.17g %.17g %.17g\n' % (S, H, L))


if __name__ == '__main__':
    main()
