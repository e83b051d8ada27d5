#!/usr/bin/python3
"""Reference tables of the high-precision propagator's tests, into tests/data/vorl/:

  gravity_reference.txt  the EGM96 21x21 acceleration at a dozen Earth-fixed points from
                         200 km to GEO, as the gradient of the potential taken by central
                         differences in 40-digit arithmetic (python3-mpmath), with the
                         associated Legendre functions from the unnormalised recursions
  erfa_earth.txt         IAU 1976 precession (pmat76), IAU 1980 nutation (nut80) and the
                         1994 apparent sidereal time (gst94) of python3-erfa at chosen TAI
                         instants, UT1 = UTC - 0.216 s
  dop853_orbit.txt       a 400 km orbit under the EGM96 21x21 field alone, integrated with
                         scipy's DOP853 (rtol 1e-13) in the inertial frame with the field
                         turned by the propagator's own Earth orientation model
  dop853_zonal.txt       the same orbit over three days under the zonal terms alone (degree 4,
                         order 0: J2, J3 and J4 of the file), every hour

usage: make_vorl_reference.py [zonal]     (zonal: the zonal table alone)
"""
import math
import os
import sys

import erfa
import mpmath as mp
import numpy as np
from scipy.integrate import solve_ivp

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "vorl")
GRV = os.path.join(HERE, "..", "data", "PyxData", "CentralBodies", "Earth", "EGM96.grv")


def read_field():
    with open(GRV) as f:
        lines = [l.split() for l in f if l.strip()]
    deg, order = int(lines[1][0]), int(lines[1][1])
    gm, radius = float(lines[2][0]), float(lines[3][0])
    C = np.zeros((deg + 1, deg + 1))
    S = np.zeros((deg + 1, deg + 1))
    for p in lines[5:]:
        n, m = int(p[0]), int(p[1])
        C[n, m] = float(p[2])
        S[n, m] = float(p[3]) if len(p) > 3 else 0.0
    return deg, gm, radius, C, S


# ---------------------------------------------------------------- potential in mpmath


def norm(n, m):
    return mp.sqrt((1 if m == 0 else 2) * (2 * n + 1) * mp.factorial(n - m) / mp.factorial(n + m))


def legendre(nmax, x):
    """Unnormalised P_nm(x) without the Condon-Shortley phase."""
    P = [[mp.mpf(0)] * (nmax + 1) for _ in range(nmax + 1)]
    s = mp.sqrt(1 - x * x)
    for m in range(nmax + 1):
        pmm = mp.mpf(1)
        for k in range(1, m + 1):
            pmm *= (2 * k - 1) * s
        P[m][m] = pmm
        if m + 1 <= nmax:
            P[m + 1][m] = x * (2 * m + 1) * pmm
        for n in range(m + 2, nmax + 1):
            P[n][m] = ((2 * n - 1) * x * P[n - 1][m] - (n + m - 1) * P[n - 2][m]) / (n - m)
    return P


def potential(field, x, y, z):
    deg, gm, radius, C, S = field
    r = mp.sqrt(x * x + y * y + z * z)
    sphi = z / r
    lam = mp.atan2(y, x)
    P = legendre(deg, sphi)
    total = mp.mpf(1)
    q = radius / r
    for n in range(2, deg + 1):
        inner = mp.mpf(0)
        for m in range(0, n + 1):
            inner += norm(n, m) * P[n][m] * (C[n, m] * mp.cos(m * lam) + S[n, m] * mp.sin(m * lam))
        total += q ** n * inner
    return gm / r * total


def gravity_table(field):
    mp.mp.dps = 40
    pts = []
    rng = np.random.default_rng(11)
    alts = [200e3, 300e3, 400e3, 550e3, 800e3, 1200e3, 2000e3, 5000e3, 10000e3, 20200e3, 35786e3, 36500e3]
    for h in alts:
        lat = rng.uniform(-89, 89)
        lon = rng.uniform(-180, 180)
        r = 6378137.0 + h
        p = [r * math.cos(math.radians(lat)) * math.cos(math.radians(lon)),
             r * math.cos(math.radians(lat)) * math.sin(math.radians(lon)), r * math.sin(math.radians(lat))]
        step = mp.mpf("1e-4")
        acc = []
        for k in range(3):
            hi = [mp.mpf(c) for c in p]
            lo = [mp.mpf(c) for c in p]
            hi[k] += step
            lo[k] -= step
            acc.append((potential(field, *hi) - potential(field, *lo)) / (2 * step))
        pts.append((p, [float(a) for a in acc]))
    with open(os.path.join(OUT, "gravity_reference.txt"), "w") as f:
        f.write("# Earth-fixed x y z (m), then the EGM96 21x21 acceleration ax ay az (m/s^2)\n")
        for p, a in pts:
            f.write("%.17g %.17g %.17g %.17g %.17g %.17g\n" % (*p, *a))


# ---------------------------------------------------------------- Earth orientation


def delta_at(utc_jd):
    y, mo, d, fd = erfa.jd2cal(utc_jd, 0.0)
    return erfa.dat(y, mo, d, fd)


def erfa_table():
    rows = []
    for tai in (1.0e8, 3.0e8, 6.3e8, 946727967.816, 946771200.0, 1.2e9, 1.5e9, 1.7e9, 1.85e9, 7.7e8):
        tt = 2440587.5 + (tai + 32.184) / 86400.0
        utc_guess = 2440587.5 + tai / 86400.0
        dat = delta_at(utc_guess - 40 / 86400.0)
        ut1 = 2440587.5 + (tai - dat - 0.216) / 86400.0
        P = erfa.pmat76(2451545.0, tt - 2451545.0)
        dpsi, deps = erfa.nut80(2451545.0, tt - 2451545.0)
        gst = erfa.gst94(2451545.0, ut1 - 2451545.0)
        rows.append((tai, P.reshape(9), dpsi, deps, gst))
    with open(os.path.join(OUT, "erfa_earth.txt"), "w") as f:
        f.write("# TAI seconds since 1970, pmat76 (9, row-major), nut80 dpsi deps (rad), gst94 (rad) at "
                "UT1 = UTC - 0.216 s\n")
        for tai, P, dpsi, deps, gst in rows:
            f.write("%.6f %s %.17g %.17g %.17g\n" % (tai, " ".join("%.17g" % v for v in P), dpsi, deps, gst))


# ---------------------------------------------------------------- DOP853 orbit


def orientation(t_tai, dat):
    """The propagator's own model (precession, five-term nutation, GAST without polar
    motion) as its documentation states it, for the reference integration."""
    arcsec = 4.84813681109536e-06
    deg = 0.017453292519943295
    day = math.floor(t_tai / 86400.0)
    secs = t_tai - 86400.0 * day - 43200.0
    day += 2440588.0
    d0 = day - 2451545.0
    f = (secs + 32.184) / 86400.0
    T = (d0 + f) * 2.7378507871321012e-5
    y = math.fmod(4.0 * d0, 1461.0) / 1461.0 + f * 0.00273785079
    zeta = (2306.2181 * T + 0.30188 * T * T + 0.017998 * T ** 3) * arcsec
    theta = (2004.3109 * T - 0.42665 * T * T - 0.041833 * T ** 3) * arcsec
    z = (2306.2181 * T + 1.09468 * T * T + 0.018203 * T ** 3) * arcsec
    P = erfa.rz(-z, erfa.ry(theta, erfa.rz(-zeta, np.eye(3))))
    tp = 2 * math.pi
    M = (-2.47457 - 0.95056 * T - 0.00016 * T * T) * deg + tp * y
    L = (-79.534094 + 0.769531 * T + 0.000303 * T * T) * deg + tp * y
    D = (-62.149731 - 52.888649 * T - 0.00143 * T * T) * deg + tp * (
        math.fmod(3.0 * d0, 24350.0) / 24350.0 + f * 0.03386721424 + math.fmod(d0, 2435.0) / 2435.0 +
        math.fmod(d0, 30.0) / 30.0)
    Om = (125.043347 - 134.137845 * T + 0.002085 * T * T) * deg - tp * (math.fmod(d0, 7305.0) / 7305.0 +
                                                                         f * 0.00013689254)
    dpsi = (-17.25 * math.sin(Om) + 0.21 * math.sin(2 * Om) - 1.27 * math.sin(2 * L) -
            0.20 * math.sin(2 * (D + L)) + 0.13 * math.sin(M)) * arcsec
    deps = (9.21 * math.cos(Om) - 0.09 * math.cos(2 * Om) + 0.55 * math.cos(2 * L) +
            0.09 * math.cos(2 * (D + L))) * arcsec
    em = (23.43929111 - 0.0130047 * T) * deg
    N = erfa.rx(-(em + deps), erfa.rz(-dpsi, erfa.rx(em, np.eye(3))))
    u = secs - (dat + 0.216)
    gast = dpsi * math.cos(em + deps) + 7.27220521664304e-05 * (u - 19089.4515859 + 184.812866 * T +
                                                                 0.093104 * T * T) + tp * y
    R = erfa.rz(gast, np.eye(3))
    return R @ N @ P


def field_accel(field, rf):
    deg, gm, radius, C, S = field
    x, y, z = rf
    r = math.sqrt(x * x + y * y + z * z)
    # gradient of the potential through the Cartesian derivative of the unnormalised
    # solid harmonics (Cunningham's V and W), with normalised coefficients unscaled
    nmax = deg + 1
    V = np.zeros((nmax + 1, nmax + 1))
    W = np.zeros((nmax + 1, nmax + 1))
    r2 = r * r
    rho = radius * radius / r2
    x0, y0, z0 = radius * x / r2, radius * y / r2, radius * z / r2
    V[0, 0] = radius / r
    W[0, 0] = 0.0
    for m in range(nmax + 1):
        if m > 0:
            V[m, m] = (2 * m - 1) * (x0 * V[m - 1, m - 1] - y0 * W[m - 1, m - 1])
            W[m, m] = (2 * m - 1) * (x0 * W[m - 1, m - 1] + y0 * V[m - 1, m - 1])
        if m + 1 <= nmax:
            V[m + 1, m] = (2 * m + 1) * z0 * V[m, m]
            W[m + 1, m] = (2 * m + 1) * z0 * W[m, m]
        for n in range(m + 2, nmax + 1):
            V[n, m] = ((2 * n - 1) * z0 * V[n - 1, m] - (n + m - 1) * rho * V[n - 2, m]) / (n - m)
            W[n, m] = ((2 * n - 1) * z0 * W[n - 1, m] - (n + m - 1) * rho * W[n - 2, m]) / (n - m)
    ax = ay = az = 0.0
    for n in range(0, deg + 1):
        for m in range(0, n + 1):
            if n == 0:
                Cn, Sn = 1.0, 0.0
            elif n == 1:
                continue
            else:
                k = math.sqrt((1 if m == 0 else 2) * (2 * n + 1) * math.factorial(n - m) / math.factorial(n + m))
                Cn, Sn = C[n, m] * k, S[n, m] * k
            if m == 0:
                ax += -Cn * V[n + 1, 1]
                ay += -Cn * W[n + 1, 1]
            else:
                fac = 0.5 * (n - m + 1) * (n - m + 2)
                ax += 0.5 * (-Cn * V[n + 1, m + 1] - Sn * W[n + 1, m + 1]) + fac * (
                    Cn * V[n + 1, m - 1] + Sn * W[n + 1, m - 1])
                ay += 0.5 * (-Cn * W[n + 1, m + 1] + Sn * V[n + 1, m + 1]) + fac * (
                    -Cn * W[n + 1, m - 1] + Sn * V[n + 1, m - 1])
            az += (n - m + 1) * (-Cn * V[n + 1, m] - Sn * W[n + 1, m])
    k = gm / (radius * radius)
    return np.array([ax, ay, az]) * k


def dop853_table(field):
    # 2000 Jan 5 0h UTC as TAI seconds since 1970 (TAI - UTC = 32 s then)
    t0 = 946944000.0 + 32.0
    dat = 32.0
    r0 = np.array([6778137.0, 0.0, 0.0])
    v = math.sqrt(3.986004418e14 / 6778137.0)
    v0 = np.array([0.0, v * math.cos(math.radians(51.6)), v * math.sin(math.radians(51.6))])

    def rhs(t, s):
        M = orientation(t, dat)
        a = M.T @ field_accel(field, M @ s[:3])
        return np.concatenate([s[3:], a])

    span = 6 * 3600.0
    out = np.arange(0.0, span + 1, 1800.0)
    sol = solve_ivp(rhs, (t0, t0 + span), np.concatenate([r0, v0]), method="DOP853", rtol=1e-13, atol=1e-9,
                    t_eval=t0 + out)
    with open(os.path.join(OUT, "dop853_orbit.txt"), "w") as f:
        f.write("# EGM96 21x21 alone, scipy DOP853 rtol 1e-13; start 5 Jan 2000 00:00:00 UTC; "
                "seconds from the start, then J2000 x y z (m) vx vy vz (m/s)\n")
        f.write("initial %.17g %.17g %.17g %.17g %.17g %.17g\n" % (*r0, *v0))
        for k, t in enumerate(out):
            f.write("%.1f %s\n" % (t, " ".join("%.17g" % sol.y[i, k] for i in range(6))))


def dop853_zonal_table(field):
    deg, gm, radius, C, S = field
    Cz = np.zeros((5, 5))
    for n in range(2, 5):
        Cz[n, 0] = C[n, 0]
    zonal = (4, gm, radius, Cz, np.zeros((5, 5)))
    t0 = 946944000.0 + 32.0
    dat = 32.0
    r0 = np.array([6778137.0, 0.0, 0.0])
    v = math.sqrt(3.986004418e14 / 6778137.0)
    v0 = np.array([0.0, v * math.cos(math.radians(51.6)), v * math.sin(math.radians(51.6))])

    def rhs(t, s):
        M = orientation(t, dat)
        a = M.T @ field_accel(zonal, M @ s[:3])
        return np.concatenate([s[3:], a])

    span = 3 * 86400.0
    out = np.arange(0.0, span + 1, 3600.0)
    sol = solve_ivp(rhs, (t0, t0 + span), np.concatenate([r0, v0]), method="DOP853", rtol=1e-13, atol=1e-9,
                    t_eval=t0 + out)
    with open(os.path.join(OUT, "dop853_zonal.txt"), "w") as f:
        f.write("# EGM96 zonal terms J2 J3 J4 alone (degree 4, order 0), scipy DOP853 rtol 1e-13; start 5 Jan "
                "2000 00:00:00 UTC; seconds from the start, then J2000 x y z (m) vx vy vz (m/s)\n")
        f.write("initial %.17g %.17g %.17g %.17g %.17g %.17g\n" % (*r0, *v0))
        for k, t in enumerate(out):
            f.write("%.1f %s\n" % (t, " ".join("%.17g" % sol.y[i, k] for i in range(6))))


def main():
    os.makedirs(OUT, exist_ok=True)
    field = read_field()
    if sys.argv[1:] == ["zonal"]:
        dop853_zonal_table(field)
        print("wrote the zonal table to %s" % OUT)
        return
    erfa_table()
    gravity_table(field)
    dop853_table(field)
    dop853_zonal_table(field)
    print("wrote the reference tables to %s" % OUT)


if __name__ == "__main__":
    main()
