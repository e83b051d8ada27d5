#!/usr/bin/python3
"""Jacchia 1971 base-density tables, fitted from the model's defining equations.

The model: 183 K and 3.46e-9 g/cm^3 at 90 km; the temperature polynomial up to the
inflection at 125 km and the arctangent profile above it; mixing (mean molecular mass
polynomial) from 90 to 100 km, then diffusive equilibrium of N2, Ar, He (thermal
diffusion -0.38), O2 and O from the 100 km composition, and hydrogen from 500 km.
For every node and temperature half a polynomial in t = T / 1000 is fitted, in relative
least squares, to the model density in 1e-17 g/cm^3 (half 1: 650-1000 K, half 2:
1000-2100 K; within 1.2 %); the six rows the model description gives are kept as given. Against this
model those rows agree within 1 % over 650-2100 K except near the 1000 K seam of the
halves (1000 km: -2.3 % at 1000 K; 2500 km: +2.9 % at 800 K, -12 % at 1000 K and -2 to
-5 % at 1200-2100 K; lower 250 km: +2.7 % at 650 K).

usage: make_jacchia71_tables.py COEFFS.inc NODES.txt
  COEFFS.inc  C++ rows for QoAsDensity.cpp (upper: 24 x 2 x 5, lower: 9 x 2 x 3)
  NODES.txt   model densities at every node for a temperature grid (tests)
Needs python3-numpy and python3-scipy; run once, output checked in.
"""
import math
import sys

import numpy as np
from scipy.integrate import solve_ivp

G0 = 9.80665
RA = 6356.766
RGAS = 8.31432
NA = 6.022045e23
T0 = 183.0
RHO90 = 3.46e-9
MASS = {"N2": 28.0134, "Ar": 39.948, "He": 4.0026, "O2": 31.9988, "O": 15.9994, "H": 1.00797}
MU100 = {"N2": 0.7811, "Ar": 0.0093432, "He": 6.1471e-6, "O2": 0.161778, "O": 0.095544}
ALPHA = {"He": -0.38}


def tx_of(tinf):
    return 371.6678 + 0.0518806 * tinf - 294.3505 * math.exp(-0.00216222 * tinf)


def poly_p(z):
    return -89284375.0 + 3542400.0 * z - 52687.5 * z**2 + 340.5 * z**3 - 0.8 * z**4


def mean_mass(z):
    return (-435093.363387 + 28275.5646391 * z - 765.33466108 * z**2 + 11.043387545 * z**3
            - 0.08958790995 * z**4 + 0.00038737586 * z**5 - 6.97444e-7 * z**6)


def temperature(z, tinf):
    tx = tx_of(tinf)
    if z <= 125.0:
        return tx + (tx - T0) * poly_p(z) / 35.0**4
    a = 2.0 / math.pi * (tinf - tx)
    gx = 1.9 * (tx - T0) / 35.0
    return tx + a * math.atan(gx / a * (z - 125.0) * (1.0 + 4.5e-6 * (z - 125.0) ** 2.5))


def g(z):
    return G0 / (1.0 + z / RA) ** 2


def model(tinf, heights):
    """Total density (g/cm^3) at the given heights (km, ascending, >= 90)."""
    # mixing layer: d ln(rho T / M) / dz = -M g / (R T)
    def mix(z, y):
        return [-mean_mass(z) * g(z) / (RGAS * temperature(z, tinf))]
    s = solve_ivp(mix, (90.0, 100.0), [0.0], method="DOP853", rtol=1e-12, atol=1e-14,
                  dense_output=True)
    def rho_mix(z):
        return (RHO90 * mean_mass(z) / mean_mass(90.0) * temperature(90.0, tinf)
                / temperature(z, tinf) * math.exp(s.sol(z)[0]))
    rho100 = rho_mix(100.0)
    scale = rho100 * NA / sum(MU100[k] * MASS[k] for k in MU100)
    names = list(MU100)
    def diff(z, y):
        t = temperature(z, tinf)
        h = 1e-4
        dt = (temperature(z + h, tinf) - temperature(z - h, tinf)) / (2 * h)
        return [-(1 + ALPHA.get(k, 0.0)) * dt / t - MASS[k] * g(z) / (RGAS * t) for k in names]
    y0 = [math.log(MU100[k] * scale) for k in names]
    top = max(max(heights), 100.0)
    d = solve_ivp(diff, (100.0, top + 1.0), y0, method="DOP853", rtol=1e-11, atol=1e-12,
                  dense_output=True)
    t500 = temperature(500.0, tinf)
    lt = math.log10(t500)
    nh500 = 10 ** (73.13 - (39.4 - 5.5 * lt) * lt)
    hs = solve_ivp(lambda z, y: [-MASS["H"] * g(z) / (RGAS * temperature(z, tinf))
                                 - (temperature(z + 1e-4, tinf) - temperature(z - 1e-4, tinf))
                                 / 2e-4 / temperature(z, tinf)],
                   (500.0, max(top, 500.0) + 1.0), [math.log(nh500)], method="DOP853",
                   rtol=1e-11, atol=1e-12, dense_output=True)
    out = []
    for z in heights:
        if z <= 100.0:
            out.append(rho_mix(z))
            continue
        n = np.exp(d.sol(z))
        r = sum(n[i] * MASS[k] for i, k in enumerate(names)) / NA
        if z > 500.0:
            r += math.exp(hs.sol(z)[0]) * MASS["H"] / NA
        out.append(r)
    return out


UPPER = [200.0 + 100.0 * i for i in range(24)]
LOWER = [90.0 + 20.0 * i for i in range(9)]
HALVES = [(650.0, 1000.0), (1000.0, 2100.0)]


def fit(values, temps, degree):
    t = np.asarray(temps) / 1000.0
    v = np.asarray(values)
    a = np.vander(t, degree + 1, increasing=True) / v[:, None]
    c, *_ = np.linalg.lstsq(a, np.ones_like(v), rcond=None)
    return c


# The rows the model description gives; the table keeps them as given (c0 .. c4, or
# a, b, c of (a t + b) t + c), and the fits fill the other nodes.
GIVEN = {
    ("upper", 200.0): ([8874.79, -78238.44, 239321.42, -201161.38, 59000.7516],
                       [-27400, 84840, -36240, 6862, -257.2]),
    ("upper", 1000.0): ([16.149, -75.511, 131.667, -101.294, 29.284],
                        [-20.625, 52.919, -42.924, 8.358, 2.516]),
    ("upper", 2500.0): ([1.3302, -5.9798, 10.0952, -7.5654, 2.1235],
                        [0.01, 0.03, -0.114, 0.094, -0.016]),
    ("lower", 90.0): ([0, 0, 345939377.8261], [0, 0, 345939377.8261]),
    ("lower", 110.0): ([422.2032, -92313.6129, 10023051.8939],
                       [129.7109, -51075.6479, 9982106.4212]),
    ("lower", 250.0): ([5235.3233, 4474.9075, -2499.156],
                       [-3151.9761, 19997.7992, -9634.7483]),
}


def main():
    out_inc, out_nodes = sys.argv[1], sys.argv[2]
    heights = sorted(set(UPPER + LOWER))
    grids = [np.linspace(lo, hi, 36) for lo, hi in HALVES]
    table = {}
    for half, temps in enumerate(grids):
        for tinf in temps:
            for z, r in zip(heights, model(tinf, heights)):
                table.setdefault((half, z), []).append(r / 1e-17)
    rows = []
    for name, nodes, degree in (("upper", UPPER, 4), ("lower", LOWER, 2)):
        for z in nodes:
            cs = [fit(table[(h, z)], grids[h], degree) for h in range(2)]
            if (name, z) in GIVEN:
                cs = [np.array(c, dtype=float) for c in GIVEN[(name, z)]]
                if name == "lower":
                    cs = [c[::-1] for c in cs]
            rows.append((name, z, cs))
    with open(out_inc, "w") as f:
        f.write("// Generated by tools/make_jacchia71_tables.py: base densities (1e-17 g/cm^3)\n")
        f.write("// as polynomials in t = T / 1000, half 1 (T <= 1000 K) then half 2.\n")
        for name, z, cs in rows:
            if name == "upper":
                f.write("    {{%s}, {%s}},  // %s %g km\n" % (
                    ", ".join("%.12g" % c for c in cs[0]), ", ".join("%.12g" % c for c in cs[1]),
                    name, z))
        f.write("#define QO_JACCHIA71_LOWER_ROWS \\\n")
        for name, z, cs in rows:
            if name == "lower":
                # stored as (a t + b) t + c: highest power first
                f.write("    {{%s}, {%s}},  /* lower %g km */ \\\n" % (
                    ", ".join("%.12g" % c for c in cs[0][::-1]),
                    ", ".join("%.12g" % c for c in cs[1][::-1]), z))
        f.write("\n")
    temps = [650.0, 800.0, 1000.0, 1200.0, 1500.0, 1800.0, 2100.0]
    with open(out_nodes, "w") as f:
        f.write("# Jacchia 1971 model density (g/cm^3) at the base-table nodes, from\n")
        f.write("# tools/make_jacchia71_tables.py: height_km T_K density\n")
        for tinf in temps:
            for z, r in zip(heights, model(tinf, heights)):
                f.write("%g %g %.8e\n" % (z, tinf, r))


if __name__ == "__main__":
    main()
