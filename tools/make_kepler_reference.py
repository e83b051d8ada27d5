#!/usr/bin/python3
"""Reference tables for the two-body and J2 propagation tests (run once; output checked in).

kepler_reference.txt: states of conic orbits found by solving Kepler's equation (or Barker's
equation on the parabola) with scipy's root finder, and of straight-line radial fall and
escape integrated with scipy's DOP853.
  case t0 t mu r0x r0y r0z v0x v0y v0z rx ry rz vx vy vz
j2_drift_reference.txt: node and perigee rates fitted over 30 days of the osculating elements
of a DOP853 integration of the point mass plus J2 acceleration.
  mu J2 R rp e i node w nu node_rate perigee_rate (rad/s)
"""
import math
import numpy as np
from scipy.optimize import brentq
from scipy.integrate import solve_ivp

MU = 3.986004418e14


def rot(i, node, w):
    cO, sO, ci, si, cw, sw = (math.cos(node), math.sin(node), math.cos(i), math.sin(i),
                              math.cos(w), math.sin(w))
    return np.array([[cO * cw - sO * sw * ci, -cO * sw - sO * cw * ci, sO * si],
                     [sO * cw + cO * sw * ci, -sO * sw + cO * cw * ci, -cO * si],
                     [sw * si, cw * si, ci]])


def state_from_nu(p, e, i, node, w, nu, mu):
    r = p / (1 + e * math.cos(nu))
    h = math.sqrt(mu / p)
    m = rot(i, node, w)
    return (m @ np.array([r * math.cos(nu), r * math.sin(nu), 0.0]),
            m @ np.array([-h * math.sin(nu), h * (e + math.cos(nu)), 0.0]))


def nu_at(p, e, nu0, dt, mu):
    """True anomaly dt after nu0, from Kepler's (or Barker's) equation."""
    if e < 1:
        a = p / (1 - e * e)
        n = math.sqrt(mu / a ** 3)
        E0 = 2 * math.atan(math.sqrt((1 - e) / (1 + e)) * math.tan(nu0 / 2))
        M = E0 - e * math.sin(E0) + n * dt
        k = math.floor(M / (2 * math.pi))
        Mr = M - 2 * math.pi * k
        E = brentq(lambda E: E - e * math.sin(E) - Mr, 0, 2 * math.pi, xtol=1e-15, rtol=1e-15)
        return 2 * math.atan(math.sqrt((1 + e) / (1 - e)) * math.tan(E / 2))
    if e > 1:
        a = p / (e * e - 1)
        n = math.sqrt(mu / a ** 3)
        F0 = 2 * math.atanh(math.sqrt((e - 1) / (e + 1)) * math.tan(nu0 / 2))
        N = e * math.sinh(F0) - F0 + n * dt
        F = brentq(lambda F: e * math.sinh(F) - F - N, -50, 50, xtol=1e-15, rtol=1e-15)
        return 2 * math.atan(math.sqrt((e + 1) / (e - 1)) * math.tanh(F / 2))
    # parabola: Barker's equation D + D^3/3 = 2 sqrt(mu / p^3) (t - tp), D = tan(nu / 2)
    D0 = math.tan(nu0 / 2)
    rhs = D0 + D0 ** 3 / 3 + 2 * math.sqrt(mu / p ** 3) * dt
    D = brentq(lambda D: D + D ** 3 / 3 - rhs, -1e4, 1e4, xtol=1e-15, rtol=1e-15)
    return 2 * math.atan(D)


def conic_rows():
    rows = []
    cases = [
        ("circle", 7.0e6, 0.0, 0.9, 0.3, 0.0, 0.4),
        ("e0.1", 7.5e6, 0.1, 0.5, 1.0, 2.0, 0.1),
        ("e0.5", 9.0e6, 0.5, 1.2, 4.0, 0.7, 2.5),
        ("e0.8", 7.0e6, 0.8, 2.9, 0.1, 5.1, -2.0),
        ("e0.95", 6.8e6, 0.95, 0.2, 3.0, 1.5, 3.0),
        ("e0.999", 6.8e6, 0.999, 1.0, 0.5, 0.3, 0.2),
        ("hyp1.001", 7.0e6, 1.001, 0.7, 1.1, 0.2, 0.3),
        ("hyp1.5", 8.0e6, 1.5, 0.4, 2.0, 1.0, -0.8),
        ("hyp3", 1.0e7, 3.0, 2.0, 0.2, 0.3, 0.5),
    ]
    for name, rp, e, i, node, w, nu0 in cases:
        p = rp * (1 + e)
        r0, v0 = state_from_nu(p, e, i, node, w, nu0, MU)
        t0 = 1000.0
        if e < 1:
            T = 2 * math.pi * math.sqrt((p / (1 - e * e)) ** 3 / MU)
            dts = [-3.3 * T, -0.4 * T, 0.0, 0.013 * T, 0.5 * T, 0.77 * T, 1.0 * T, 51.37 * T]
        else:
            dts = [-20000.0, -3000.0, 0.0, 60.0, 3000.0, 40000.0]
        for dt in dts:
            nu = nu_at(p, e, nu0, dt, MU)
            r, v = state_from_nu(p, e, i, node, w, nu, MU)
            rows.append((name, t0, t0 + dt, MU, *r0, *v0, *r, *v))
    # a parabola entered exactly: speed equal to the local escape speed
    p = 1.4e7
    for nu0 in (-0.5, 0.9):
        r0, v0 = state_from_nu(p, 1.0, 0.6, 1.3, 0.4, nu0, MU)
        for dt in (-5000.0, 0.0, 700.0, 20000.0):
            nu = nu_at(p, 1.0, nu0, dt, MU)
            r, v = state_from_nu(p, 1.0, 0.6, 1.3, 0.4, nu, MU)
            rows.append(("parabola", 0.0, dt, MU, *r0, *v0, *r, *v))
    return rows


def radial_rows():
    rows = []
    u = np.array([0.36, -0.48, 0.8])
    for name, r0, vr in (("radial-up", 7.0e6, 6000.0), ("radial-escape", 7.0e6, 12000.0),
                         ("radial-fall", 2.0e7, -1500.0)):
        f = lambda t, y: [y[1], -MU / y[0] ** 2]
        for dt in (-200.0, 0.0, 450.0, 1500.0):
            if dt == 0:
                r, v = r0, vr
            else:
                s = solve_ivp(f, (0, dt), [r0, vr], method="DOP853", rtol=1e-13, atol=1e-9)
                r, v = s.y[0, -1], s.y[1, -1]
                assert s.success and r > 1e6, (name, dt, r)  # well away from the centre
            rows.append((name, 0.0, dt, MU, *(r0 * u), *(vr * u), *(r * u), *(v * u)))
    return rows


def j2_drift():
    J2, R = 1.08262668e-3, 6378137.0
    rp, e, i, node, w, nu = 6.9e6, 0.05, 0.9, 0.4, 1.2, 0.3
    p = rp * (1 + e)
    r0, v0 = state_from_nu(p, e, i, node, w, nu, MU)

    def acc(t, y):
        x = y[:3]
        r = np.linalg.norm(x)
        k2 = 1.5 * J2 * (R / r) ** 2
        w5 = 5 * (x[2] / r) ** 2
        g = -MU / r ** 3
        return [*y[3:], g * (1 + k2 * (1 - w5)) * x[0], g * (1 + k2 * (1 - w5)) * x[1],
                g * (1 + k2 * (3 - w5)) * x[2]]

    ts = np.arange(0.0, 30 * 86400.0 + 1, 120.0)
    s = solve_ivp(acc, (0, ts[-1]), [*r0, *v0], method="DOP853", t_eval=ts, rtol=1e-12, atol=1e-6)
    nodes, peris = [], []
    for k in range(len(ts)):
        x, v = s.y[:3, k], s.y[3:, k]
        h = np.cross(x, v)
        nvec = np.array([-h[1], h[0], 0.0])
        evec = np.cross(v, h) / MU - x / np.linalg.norm(x)
        nodes.append(math.atan2(nvec[1], nvec[0]))
        cw = np.dot(nvec, evec) / (np.linalg.norm(nvec) * np.linalg.norm(evec))
        ww = math.acos(max(-1.0, min(1.0, cw)))
        if evec[2] < 0:
            ww = 2 * math.pi - ww
        peris.append(ww)
    node_rate = np.polyfit(ts, np.unwrap(nodes), 1)[0]
    peri_rate = np.polyfit(ts, np.unwrap(peris), 1)[0]
    return (MU, J2, R, rp, e, i, node, w, nu, node_rate, peri_rate)


def main():
    with open("tests/data/astro/kepler_reference.txt", "w") as out:
        out.write("# case t0 t mu r0(3) v0(3) r(3) v(3); tools/make_kepler_reference.py\n")
        for row in conic_rows() + radial_rows():
            out.write(row[0] + " " + " ".join("%.17g" % x for x in row[1:]) + "\n")
    with open("tests/data/astro/j2_drift_reference.txt", "w") as out:
        out.write("# mu J2 R rp e i node w nu node_rate peri_rate; tools/make_kepler_reference.py\n")
        out.write(" ".join("%.17g" % x for x in j2_drift()) + "\n")


if __name__ == "__main__":
    main()
