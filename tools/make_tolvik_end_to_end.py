#!/usr/bin/python3
"""Reference runs of the long-term predictor's end-to-end tests (run once; output checked in).

Integrates the osculating motion with scipy's DOP853 (rtol 1e-12) for 30 days and writes the
osculating classical elements once a day, in the inertial frame the predictor works in.
Forces, the same as the predictor's settings in tests/astro/QoAsTolvikTest.cpp:
- the Earth's point mass and zonal field J2, J4 (the built-in WGS84 Earth: J2 1.08263e-3,
  J4 -1.61e-6, GM 3.986004418e14, R 6378137 m);
- for the GEO case also the sectorial C22, S22 (unnormalised), turned with the Greenwich
  angle 100.0755426042 + 360.98564734584 (UTC JD - 2433282.5) degrees at the start and the
  rotation rate 7.292115146706979e-5 rad/s;
- the Sun and the Moon as point masses (GM 1.32712440018e20 and 4.9028e12 m^3/s^2), on the
  mean-element polynomials the predictor uses (start-date e', obliquity and perigee of the
  Sun; the Moon's node, perigee and anomaly at each time, referred to the equator);
- for the LEO case drag with Cd 2.2, area 10 m^2, mass 1000 kg in an exponential atmosphere
  (3.725e-12 kg/m^3 at 400 km, scale height 58.5 km, height over the ellipsoid's local
  radius at the geocentric latitude), not rotating.

Output rows: case day a(m) e i Omega omega M (rad).
"""
import math

import numpy as np
from scipy.integrate import solve_ivp

MU = 3.986004418e14
RE = 6378137.0
F = 0.00335281066475
EB2 = 1.0 - (6356752.31424 / RE) ** 2
J = {2: 1.08263e-3, 4: -1.61e-6}
C22, S22 = 1.5745e-6, -0.90387e-6
WE = 7.292115146706979e-5
MU_SUN, MU_MOON = 1.32712440018e20, 4.9028e12
JD0 = 2454282.5  # 1 Jul 2007 00:00 UTC
TWO_PI = 2 * math.pi

CASES = {
    # a (m), e, i, Omega, omega, M
    'LEO': dict(el=(6928137.0, 0.01, 0.9, 0.4, 1.2, 0.3), drag=True, tess=False),
    'GEO': dict(el=(42166300.0, 0.001, 0.05, 0.3, 0.5, 0.0), drag=False, tess=True),
}


def kepler(M, e):
    E = M if e < 0.8 else math.pi
    for _ in range(50):
        d = (E - e * math.sin(E) - M) / (1 - e * math.cos(E))
        E -= d
        if abs(d) < 1e-15:
            break
    return E


def position(a, e, i, node, w, M):
    E = kepler(M, e)
    nu = 2 * math.atan2(math.sqrt(1 + e) * math.sin(E / 2), math.sqrt(1 - e) * math.cos(E / 2))
    r = a * (1 - e * math.cos(E))
    u = nu + w
    cO, sO, ci, si = math.cos(node), math.sin(node), math.cos(i), math.sin(i)
    cu, su = math.cos(u), math.sin(u)
    return r * np.array([cu * cO - su * sO * ci, cu * sO + su * cO * ci, su * si])


def start_sets():
    d = JD0 - 2415020.0
    T = d * 1e-4
    e_s = 0.01675104 - 1.1444e-5 * T - 9.4e-9 * T * T
    eps = 0.4093197474 - 6.21791e-5 * T - 2.1468e-9 * T * T + 1.7977e-10 * T ** 3
    w_s = 4.908229653 + 8.2149855e-7 * d + 5.9167e-7 * T * T + 1.22e-9 * T ** 3
    return e_s, eps, w_s


E_S, EPS, W_S = start_sets()


def sun_moon(jd):
    d = jd - 2415020.0
    T = d * 1e-4
    Ms = math.fmod(6.256583575 + 0.01720196977 * d - 1.9548e-7 * T * T - 1.22e-9 * T ** 3, TWO_PI)
    sun = position(149600000e3, E_S, EPS, 0.0, W_S, Ms)
    im = 0.08980410805
    Om = math.fmod(4.523601515 - 0.0009242202942 * d + 2.71748e-6 * T * T + 8.73e-10 * T ** 3, TWO_PI)
    om = math.fmod((5.835151539 + 0.001944368001 * d - 1.35071e-5 * T * T - 4.538e-9 * T ** 3) - Om, TWO_PI)
    Mm = math.fmod((4.719966572 + 0.22997150294101 * d - 1.4835e-6 * T * T + 6.80678e-10 * T ** 3)
                   - Om - om, TWO_PI)
    X = math.sin(im) * math.sin(EPS) * math.cos(Om) - math.cos(im) * math.cos(EPS)
    i_eq = math.pi - math.acos(X)
    node = math.atan2(math.sin(im) * math.sin(Om),
                      math.sin(im) * math.cos(Om) * math.cos(EPS) + math.cos(im) * math.sin(EPS))
    shift = math.atan2(math.sin(EPS) * math.sin(Om),
                       math.sin(EPS) * math.cos(Om) * math.cos(im) + math.sin(im) * math.cos(EPS))
    moon = position(384400e3, 0.054900489, i_eq, node, om + shift, Mm)
    return sun, moon


def legendre(n, u):
    p0, p1 = 1.0, u
    d0, d1 = 0.0, 1.0
    for k in range(2, n + 1):
        p0, p1 = p1, ((2 * k - 1) * u * p1 - (k - 1) * p0) / k
        d0, d1 = d1, k * p0 + u * d1  # P_k' = k P_(k-1) + u P_(k-1)'
    return p1, d1


def zonal(x):
    r = np.linalg.norm(x)
    u = x[2] / r
    g = np.zeros(3)
    for n, Jn in J.items():
        P, dP = legendre(n, u)
        f_r = (n + 1) * MU * Jn * RE ** n / r ** (n + 2) * P
        f_u = -MU * Jn * RE ** n / r ** (n + 1) * dP
        du = np.array([-x[2] * x[0] / r ** 3, -x[2] * x[1] / r ** 3, 1 / r - x[2] ** 2 / r ** 3])
        g += f_r * x / r + f_u * du
    return g


def sectorial(x, theta):
    c, s = math.cos(theta), math.sin(theta)
    xf, yf, zf = c * x[0] + s * x[1], -s * x[0] + c * x[1], x[2]
    r2 = xf * xf + yf * yf + zf * zf
    r5, r7 = r2 ** 2.5, r2 ** 3.5
    q = C22 * (xf * xf - yf * yf) + 2 * S22 * xf * yf
    k = 3 * MU * RE * RE
    gx = k * ((2 * C22 * xf + 2 * S22 * yf) / r5 - 5 * xf * q / r7)
    gy = k * ((-2 * C22 * yf + 2 * S22 * xf) / r5 - 5 * yf * q / r7)
    gz = k * (-5 * zf * q / r7)
    return np.array([c * gx - s * gy, s * gx + c * gy, gz])


def third(x, body, mu):
    d = body - x
    return mu * (d / np.linalg.norm(d) ** 3 - body / np.linalg.norm(body) ** 3)


def density(x):
    r = np.linalg.norm(x)
    sphi = x[2] / r
    local = RE * math.sqrt((1 - EB2) / (1 - EB2 * (1 - sphi * sphi)))
    h = r - local
    return 3.725e-12 * math.exp(-(h - 400e3) / 58.5e3)


THETA0 = math.radians(math.fmod(100.0755426042 + 360.98564734584 * (JD0 - 2433282.5), 360.0))


def rhs(t, y, case):
    x, v = y[:3], y[3:]
    r = np.linalg.norm(x)
    acc = -MU * x / r ** 3 + zonal(x)
    sun, moon = sun_moon(JD0 + t / 86400.0)
    acc += third(x, sun, MU_SUN) + third(x, moon, MU_MOON)
    if case['tess']:
        acc += sectorial(x, THETA0 + WE * t)
    if case['drag']:
        acc += -0.5 * density(x) * 2.2 * 10.0 / 1000.0 * np.linalg.norm(v) * v
    return np.concatenate([v, acc])


def cartesian(el):
    a, e, i, node, w, M = el
    x = position(a, e, i, node, w, M)
    E = kepler(M, e)
    nu = 2 * math.atan2(math.sqrt(1 + e) * math.sin(E / 2), math.sqrt(1 - e) * math.cos(E / 2))
    p = a * (1 - e * e)
    u = nu + w
    cO, sO, ci, si = math.cos(node), math.sin(node), math.cos(i), math.sin(i)
    vr, vt = math.sqrt(MU / p) * e * math.sin(nu), math.sqrt(MU / p) * (1 + e * math.cos(nu))
    R = np.array([math.cos(u) * cO - math.sin(u) * sO * ci, math.cos(u) * sO + math.sin(u) * cO * ci,
                  math.sin(u) * si])
    Tv = np.array([-math.sin(u) * cO - math.cos(u) * sO * ci, -math.sin(u) * sO + math.cos(u) * cO * ci,
                   math.cos(u) * si])
    return np.concatenate([x, vr * R + vt * Tv])


def elements(y):
    x, v = y[:3], y[3:]
    r = np.linalg.norm(x)
    h = np.cross(x, v)
    i = math.acos(h[2] / np.linalg.norm(h))
    node = math.atan2(h[0], -h[1])
    ev = np.cross(v, h) / MU - x / r
    e = np.linalg.norm(ev)
    a = 1 / (2 / r - v.dot(v) / MU)
    nvec = np.array([math.cos(node), math.sin(node), 0.0])
    w = math.atan2(np.dot(np.cross(nvec, ev), h) / np.linalg.norm(h), nvec.dot(ev))
    nu = math.atan2(np.dot(np.cross(ev, x), h) / np.linalg.norm(h), ev.dot(x))
    E = 2 * math.atan2(math.sqrt(1 - e) * math.sin(nu / 2), math.sqrt(1 + e) * math.cos(nu / 2))
    M = E - e * math.sin(E)
    return a, e, i, node % TWO_PI, w % TWO_PI, M % TWO_PI


def main():
    with open('tests/data/astro/tolvik_end_to_end.txt', 'w') as f:
        f.write('# tools/make_tolvik_end_to_end.py: scipy DOP853, start UTC JD %.1f\n' % JD0)
        f.write('# case day a(m) e i Omega omega M (osculating, rad)\n')
        for name, case in CASES.items():
            days = np.arange(31) * 86400.0
            sol = solve_ivp(rhs, (0, days[-1]), cartesian(case['el']), method='DOP853', t_eval=days,
                            rtol=1e-12, atol=1e-6, args=(case,))
            assert sol.success, sol.message
            for k in range(31):
                el = elements(sol.y[:, k])
                f.write('%s %d %s\n' % (name, k, ' '.join('%.17g' % v for v in el)))


if __name__ == '__main__':
    main()
