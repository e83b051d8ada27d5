#!/usr/bin/python3
"""Reference lifetimes of a 400 km circular orbit, by an integration independent of the
lifetime theory's steps.

The theory carries mean elements over steps of whole orbits, each rate a nine-point Gauss
sum over six arcs of the orbit with the diffusion integrals done by interval halving. Here
the same atmosphere (the theory's Jacchia-type model: exospheric temperature from the
monthly F10.7 and Ap, the diurnal, semi-annual and geomagnetic terms, mixing to 105 km and
diffusive equilibrium above, hydrogen from 500 km, as the model describes it) is averaged
over a circular orbit by a 48-point periodic rule, its height integrals by scipy's quad,
and the semi-major axis and node are integrated in time by solve_ivp (DOP853, relative
tolerance 1e-9) under da/dt = -(Cd A / m) rho sqrt(mu a) (atmosphere at rest) and the J2
node regression, until the altitude above the equatorial radius reaches 65 km.

Writes tests/data/lifetime/decay400.txt: one case a line, the flux (a file name or a
constant F10.7 and Ap), the start date and the lifetime in days.
Run once: python3 tools/make_lifetime_decay_reference.py  (needs python3-scipy, numpy)
"""
import math
import os

import numpy as np
from scipy.integrate import quad, solve_ivp

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "lifetime", "decay400.txt")
FLUX = os.path.join(HERE, "..", "data", "PyxData", "CentralBodies", "Earth", "SolFlx0685.dat")

R = 6378137.0          # m, WGS-84 equatorial radius
MU = 3.986004418e14    # m^3/s^2
J2 = 0.00162327 / 1.5  # the theory's J2
CDA_M = 2.2 * 1.0 / 100.0  # Cd A / m, m^2/kg
INC = math.radians(51.6)
DECAY = 65000.0
GAS = 1000.0 / 8314.32  # (kg/kmol) (m/s^2) km -> 1/K
AMU = 1.66053e-24      # g
DEG = math.pi / 180.0
EPS = 0.40918214568748384  # obliquity


def jd_of(y, m, d):
    if m <= 2:
        y, m = y - 1, m + 12
    a = y // 100
    return int(365.25 * (y + 4716)) + int(30.6001 * (m + 1)) + d + 2 - a + a // 4 - 1524.5


def date_of(jd):
    z = int(jd + 0.5)
    f = jd + 0.5 - z
    al = int((z - 1867216.25) / 36524.25)
    a = z + 1 + al - al // 4
    b = a + 1524
    c = int((b - 122.1) / 365.25)
    d = int(365.25 * c)
    e = int((b - d) / 30.6001)
    day = b - d - int(30.6001 * e) + f
    month = e - 1 if e < 14 else e - 13
    year = c - 4716 if month > 2 else c - 4715
    return year, month, day


class Flux:
    """Monthly values taken at mid-month (the 15th), linear between."""

    def __init__(self, rows):
        self.rows = rows  # {(y, m): (f, ap)}

    @staticmethod
    def read(path):
        rows = {}
        with open(path) as f:
            f.readline()
            for line in f:
                p = line.split()
                if len(p) >= 6:
                    rows[(int(p[0]), int(p[1]))] = (float(p[3]), float(p[5]))
        return Flux(rows)

    def at(self, jd):
        if not self.rows:
            return self.const
        y, m, d = date_of(jd)
        if d < 15:
            y1, m1 = (y - 1, 12) if m == 1 else (y, m - 1)
            y2, m2 = y, m
        else:
            y1, m1 = y, m
            y2, m2 = (y + 1, 1) if m == 12 else (y, m + 1)
        j1, j2 = jd_of(y1, m1, 15), jd_of(y2, m2, 15)
        x = (jd - j1) / (j2 - j1)
        a, b = self.rows[(y1, m1)], self.rows[(y2, m2)]
        return a[0] + x * (b[0] - a[0]), a[1] + x * (b[1] - a[1])


def constant(f, ap):
    fl = Flux({})
    fl.const = (f, ap)
    return fl


def gravity(z):
    k = 1.0 + z / 6356.766
    return 9.80665 / (k * k)


def mean_mass(z):
    y = z - 100.0
    return (28.15204 - 0.085586 * y + 1.284e-4 * y ** 2 - 1.0056e-5 * y ** 3 - 1.021e-5 * y ** 4 +
            1.5044e-6 * y ** 5 + 9.9826e-8 * y ** 6)


def temperature(z, tx, gx, a3, a4, dt):
    d = z - 125.0
    if z <= 125.0:
        return tx + gx * d + a3 * d ** 3 + a4 * d ** 4
    return tx + dt * math.atan(gx * d * (1.0 + 4.5e-6 * d ** 2.5) / dt)


# below 90 km: the standard atmosphere's densities (g/cm^3), log-linear between heights
LOW_KM = (0, 10, 20, 30, 40, 50, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 84, 86, 88, 90)
LOW_RHO = (1.225e-3, 4.1351e-4, 8.891e-5, 1.841e-5, 3.9957e-6, 1.0269e-6, 3.0968e-7, 2.4071e-7,
           1.8605e-7, 1.4296e-7, 1.0917e-7, 8.2829e-8, 6.2374e-8, 4.6386e-8, 3.4311e-8, 2.5239e-8,
           1.8458e-8, 1.3418e-8, 9.694e-9, 6.958e-9, 4.875e-9, 3.416e-9)


def density(z, F, Ap, lat, H, dec, phi_year):
    """g/cm^3 at z km, latitude lat, Sun hour angle H and declination dec, year fraction."""
    if z < 90.0:
        return math.exp(np.interp(max(z, 0.0), LOW_KM, np.log(LOW_RHO)))
    tc = 383.0 + 3.32 * F
    th, et = abs(lat + dec) / 2.0, abs(lat - dec) / 2.0
    tau = H - 37.0 * DEG + 6.0 * DEG * math.sin(H + 43.0 * DEG)
    tau = math.remainder(tau, 2.0 * math.pi)
    sth = math.sin(th) ** 2.5
    A = 1.0 + 0.31 * sth
    tl = tc * A * (1.0 + 0.31 * (math.cos(et) ** 2.5 - sth) / A * math.cos(tau / 2.0) ** 3)
    ts = phi_year + 0.1145 * ((0.5 * (1.0 + math.sin(2 * math.pi * phi_year + 342.3 * DEG))) ** 2.16 - 0.5)
    dts = 2.41 + F * (0.349 + 0.206 * math.sin(2 * math.pi * ts + 226.5 * DEG)) * math.sin(4 * math.pi * ts + 247.6 * DEG)
    dtg = Ap + 100.0 * (1.0 - math.exp(-0.08 * Ap))
    tinf = tl + dtg + dts
    tx = 444.3807 + 0.02385 * tinf - 392.8292 * math.exp(-0.0021357 * tinf)
    gx = 1.9 * (tx - 183.0) / 35.0
    # T(90) = 183, T(125) = tx, T'(125) = gx, T''(125) = 0: a3, a4 from the last two
    # (with d = z - 125: T = tx + gx d + a3 d^3 + a4 d^4)
    # T(90): tx - 35 gx - 35^3 a3 + 35^4 a4 = 183;  T''(125) = 0 holds for any a3, a4;
    # the model's second condition: T'(90) = 0 -> gx + 3 35^2 a3 - 4 35^3 a4 = 0
    M = np.array([[-35.0 ** 3, 35.0 ** 4], [3 * 35.0 ** 2, -4 * 35.0 ** 3]])
    a3, a4 = np.linalg.solve(M, [183.0 - tx + 35.0 * gx, -gx])
    dt = 2.0 * (tinf - tx) / math.pi

    def T(x):
        return temperature(x, tx, gx, a3, a4, dt)

    def rho_mixed(x):
        i, _ = quad(lambda s: mean_mass(s) * gravity(s) / T(s), 90.0, x, epsabs=0, epsrel=1e-9)
        return 3.46e-9 * 183.0 * mean_mass(x) * math.exp(-GAS * i) / (28.878 * T(x))

    if z <= 105.0:
        rho = rho_mixed(z)
    else:
        m105 = mean_mass(105.0)
        r105 = rho_mixed(105.0)
        n105 = r105 / (m105 * AMU)  # particles per cm^3 at 105 km
        # the 105 km composition of the model: N2, O2, O, Ar, He (He by number of the
        # sea-level mix, O from the dissociated O2)
        mass = (28.0134, 31.9988, 15.9994, 39.948, 4.0026)
        frac_sea = (0.78110, 0.20955, 0.0, 0.009343, 1.289e-5)
        mbar0 = 28.960
        # molecules per particle at 105 km: sea-level mix times M(105)/M0, the O2 deficit as O
        k = m105 / mbar0
        nN2 = n105 * k * frac_sea[0]
        nAr = n105 * k * frac_sea[3]
        nHe = n105 * k * frac_sea[4]
        nO2 = n105 * (k * (1.0 + frac_sea[1]) - 1.0)
        nO = 2.0 * n105 * (1.0 - k)
        base = (nN2, nO2, nO, nAr, nHe)
        alpha = (0, 0, 0, 0, -0.38)
        t105, tz = T(105.0), T(z)
        ig, _ = quad(lambda s: gravity(s) / T(s), 105.0, z, epsabs=0, epsrel=1e-9)
        rho = 0.0
        he = 0.0
        for k_ in range(5):
            n = base[k_] * (t105 / tz) ** (1.0 + alpha[k_]) * math.exp(-GAS * mass[k_] * ig)
            if k_ == 4:
                he = n
            rho += n * mass[k_] * AMU
        if z > 125.0:
            t500 = T(500.0)
            lt = math.log10(t500)
            nh500 = 10.0 ** (73.13 - 39.4 * lt + 5.5 * lt * lt)
            ih, _ = quad(lambda s: gravity(s) / T(s), 500.0, z, epsabs=0, epsrel=1e-9)
            rho += nh500 * (t500 / tz) * math.exp(-GAS * 1.00797 * ih) * 1.00797 * AMU
    if z > 500.0:
        xh = lat / 2.0 if dec >= 0 else -lat / 2.0
        dhe = 0.65 * abs(dec) / EPS * (math.sin(xh + math.pi / 4) ** 3 - 0.35356)
        lhe = max(math.log10(he), 0.0)
        rho += (10.0 ** (lhe + dhe) - 10.0 ** lhe) * 4.0026 * AMU
    return rho


def sun(jd):
    """Right ascension and declination of the mean Sun (low-precision almanac formula)."""
    n = jd - 2451545.0
    L = math.radians((280.460 + 0.9856474 * n) % 360.0)
    g = math.radians((357.528 + 0.9856003 * n) % 360.0)
    lam = L + math.radians(1.915) * math.sin(g) + math.radians(0.020) * math.sin(2 * g)
    eps = math.radians(23.439 - 4.0e-7 * n)
    return L, math.asin(math.sin(eps) * math.sin(lam))  # mean longitude stands for the RA


NU = 48
U = 2.0 * math.pi * (np.arange(NU) + 0.5) / NU


def orbit_mean_density(a, node, jd, flux):
    F, Ap = flux.at(jd)
    ra_sun, dec = sun(jd)
    y, _, _ = date_of(jd)
    phi_year = (jd - jd_of(y, 1, 1)) / 365.2422
    total = 0.0
    for u in U:
        sl = math.sin(INC) * math.sin(u)
        lat = math.asin(sl)
        ra = node + math.atan2(math.cos(INC) * math.sin(u), math.cos(u))
        H = ra - ra_sun
        rphi = R * math.sqrt(0.99327733 / (1.0 - 0.00672267 * (1.0 - sl * sl)))
        z = (a - rphi) / 1000.0
        total += density(z, F, Ap, lat, H, dec, phi_year)
    return total / NU * 1000.0  # kg/m^3


def lifetime(flux, year, month, day):
    jd0 = jd_of(year, month, day)

    def rhs(t, s):
        a, node = s
        if a <= R + 1000.0:  # a trial step far below the decay height
            return [-1.0e3, 0.0]
        rho = orbit_mean_density(a, node, jd0 + t / 86400.0, flux)
        n = math.sqrt(MU / a ** 3)
        return [-CDA_M * rho * math.sqrt(MU * a), -1.5 * n * J2 * (R / a) ** 2 * math.cos(INC)]

    def down(t, s):
        return s[0] - R - DECAY
    down.terminal = True
    sol = solve_ivp(rhs, (0.0, 40 * 365.25 * 86400.0), [R + 400e3, 0.0], method="DOP853",
                    rtol=1e-9, atol=[1e-3, 1e-9], events=down, max_step=5 * 86400.0)
    return sol.t_events[0][0] / 86400.0


def main():
    cases = [("file", FLUX, 2027, 1, 1), ("const", (150.0, 15.0), 2027, 1, 1),
             ("const", (250.0, 25.0), 2027, 1, 1), ("const", (70.0, 8.0), 2027, 1, 1)]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# 400 km circular, i 51.6 deg, Cd 2.2, 1 m^2 per 100 kg, atmosphere at rest;\n")
        f.write("# flux (SolFlx0685.dat nominal columns, or constant F10.7 Ap), start y m d, lifetime days\n")
        for kind, what, y, m, d in cases:
            flux = Flux.read(what) if kind == "file" else constant(*what)
            days = lifetime(flux, y, m, d)
            name = "SolFlx0685.dat" if kind == "file" else "%g %g" % what
            f.write("%s %d %d %d %.3f\n" % (name, y, m, d, days))
            print(name, days)


if __name__ == "__main__":
    main()
