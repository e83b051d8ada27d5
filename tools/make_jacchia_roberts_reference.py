#!/usr/bin/python3
"""Reference values of the Jacchia-Roberts layer integrals, by scipy quadrature.

For a point and the Sun both on the x axis (hour angle 0, latitude and declination 0) and
a few nighttime temperatures and Kp, the exospheric and inflection temperatures follow the
model's formulas; the roots of the temperature quartic Q come from numpy, and the
integrals from 90 km of M(z) / ((Ra + z)^2 Pi(z)) and from 100 km of 1 / ((Ra + z)^2 Pi(z)),
Pi = -Q / 0.8, are summed by adaptive quadrature (scipy.integrate.quad, 1e-12 relative).

usage: make_jacchia_roberts_reference.py OUTPUT.txt   (needs python3-numpy, python3-scipy)
"""
import math
import sys

import numpy as np
from scipy.integrate import quad

RA = 6356.766
MASS = [-435093.363387, 28275.5646391, -765.33466108, 11.043387545, -0.08958790995,
        0.00038737586, -6.97444e-7]


def tinf_of(tc, kp):
    hour = 0.0
    tau = hour - 0.64577182325 + 0.10471975512 * math.sin(hour + 0.75049157836)
    tl = tc * (1.0 + 0.3 * math.cos(tau / 2.0) ** 3)
    return tl + 14.0 * kp + 0.02 * math.exp(kp)


def main():
    with open(sys.argv[1], "w") as f:
        f.write("# Jacchia-Roberts layer integrals by quadrature, from\n")
        f.write("# tools/make_jacchia_roberts_reference.py\n")
        f.write("# nightT_K Kp height_km F90 (0 above 100 km) F100 (0 below 100 km)\n")
        for tc, kp in ((600.0, 0.0), (900.0, 3.0), (1300.0, 6.0)):
            tinf = tinf_of(tc, kp)
            tx = 371.6678 + 0.0518806 * tinf - 294.3505 * math.exp(-0.0021622 * tinf)
            q = [-0.8, 340.5, -52687.5, 3542400.0, -89284375.0 + 1500625.0 * tx / (tx - 183.0)]
            roots = np.roots(q)

            def pi(z):
                return float(np.real(np.prod([z - r for r in roots])))

            def mass(z):
                return sum(c * z**i for i, c in enumerate(MASS))
            for h in (92.0, 95.0, 99.5, 100.0, 104.0, 112.0, 120.0, 125.0):
                f90 = f100 = 0.0
                if h <= 100.0:
                    f90 = quad(lambda z: mass(z) / ((RA + z) ** 2 * pi(z)), 90.0, h,
                               epsabs=0, epsrel=1e-12)[0]
                if h >= 100.0:
                    f100 = quad(lambda z: 1.0 / ((RA + z) ** 2 * pi(z)), 100.0, h,
                                epsabs=0, epsrel=1e-12)[0]
                f.write("%g %g %g %.15e %.15e\n" % (tc, kp, h, f90, f100))


if __name__ == "__main__":
    main()
