#!/usr/bin/python3
"""The simulation model shared by make_od_truth.py and the orbit-determination benchmark's
peer: the orbit (point mass and J2 about the true pole of date, solve_ivp DOP853), the
stations (WGS84, erfa's IAU 1976/1980 Earth with UT1 - UTC and polar motion of EOP.dat) and
the measurements (two-way range with light time both ways, its rate of change by numerical
differentiation, azimuth and elevation with one-way light time). make_od_truth.py says what
each one is.
"""
import os

import erfa
import numpy as np
from scipy.integrate import solve_ivp

C = 299792458.0
SAT = 1001
STATIONS = [(11, 32.0, -100.0, 1200.0), (12, 35.0, 139.0, 50.0), (13, -25.0, 20.0, 900.0)]
SIG = {51: 5.0, 52: 1e-3, 17: np.radians(0.01), 18: np.radians(0.01)}
BIAS = (11, 51, 20.0)
STEP = 20.0
MASK = np.radians(10.0)
SPAN = 2 * 86400.0
RATE_STEP = 0.25  # s, the step of the range rate's five-point difference


def read_grv(path):
    with open(path) as fh:
        lines = fh.read().split("\n")
    gm, r = float(lines[2]), float(lines[3])
    for l in lines[5:]:
        w = l.split()
        if len(w) >= 3 and w[0] == "2" and w[1] == "0":
            return gm, r, -float(w[2]) * np.sqrt(5.0)
    raise SystemExit("no C20")


def read_eop(path):
    with open(path) as fh:
        rows = [l.split() for l in fh.read().split("\n")[1:] if l.strip()]
    a = np.array([[float(x) for x in r[:7]] for r in rows])
    return a[:, 0], a[:, 1], a[:, 3], a[:, 5]


def utc_jd(sec):
    """UTC two-part Julian date of seconds after 1 Jul 2007 12:00 UTC."""
    u1, u2 = erfa.dtf2d("UTC", 2007, 7, 1, 12, 0, 0.0)
    return u1, u2 + sec / 86400.0


def tt_jd(sec):
    u1, u2 = utc_jd(sec)
    a1, a2 = erfa.utctai(u1, u2)
    return erfa.taitt(a1, a2)


def np_matrix(t1, t2):
    P = erfa.pmat76(t1, t2)
    dpsi, deps = erfa.nut80(t1, t2)
    return erfa.numat(erfa.obl80(t1, t2), dpsi, deps) @ P, dpsi, erfa.obl80(t1, t2) + deps


class Earth:
    def __init__(self, eop):
        self.mjd, self.xp, self.yp, self.dut = eop

    def c2t(self, sec):
        """J2000 to Earth-fixed at the UTC time."""
        u1, u2 = utc_jd(sec)
        mjd = u1 - 2400000.5 + u2
        xp = np.radians(np.interp(mjd, self.mjd, self.xp) / 3600.0)
        yp = np.radians(np.interp(mjd, self.mjd, self.yp) / 3600.0)
        dut = np.interp(mjd, self.mjd, self.dut)
        t1, t2 = tt_jd(sec)
        NP, dpsi, eps = np_matrix(t1, t2)
        gast = erfa.gmst82(u1, u2 + dut / 86400.0) + dpsi * np.cos(eps)
        return erfa.pom00(xp, yp, 0.0) @ erfa.rz(gast, np.eye(3)) @ NP

    def station(self, itrs, sec):
        M = self.c2t(sec)
        r = M.T @ itrs
        h = 0.5
        v = ((self.c2t(sec + h).T @ itrs) - (self.c2t(sec - h).T @ itrs)) / (2 * h)
        return r, v, M



def enu(lat, lon):
    la, lo = np.radians(lat), np.radians(lon)
    return (np.array([-np.sin(lo), np.cos(lo), 0.0]),
            np.array([-np.sin(la) * np.cos(lo), -np.sin(la) * np.sin(lo), np.cos(la)]),
            np.array([np.cos(la) * np.cos(lo), np.cos(la) * np.sin(lo), np.sin(la)]))


class Model:
    def __init__(self, root):
        earth_dir = os.path.join(root, "data", "PyxData", "CentralBodies", "Earth")
        self.gm, self.R, self.J2 = read_grv(os.path.join(earth_dir, "EGM96.grv"))
        self.earth = Earth(read_eop(os.path.join(earth_dir, "EOP.dat")))
        ref1, ref2 = erfa.taitt(*erfa.utctai(*erfa.dtf2d("UTC", 2007, 7, 1, 0, 0, 0.0)))
        self.Mref = np_matrix(ref1, ref2)[0]
        self.s1, self.s2 = tt_jd(0.0)
        self.places = []
        for sid, lat, lon, h in STATIONS:
            itrs = np.array(erfa.gd2gc(1, np.radians(lon), np.radians(lat), h))
            self.places.append((sid, lat, lon, h, itrs))
        self.cache = {}

    def f(self, t, y):
        r, v = y[:3], y[3:]
        u = np_matrix(self.s1, self.s2 + t / 86400.0)[0][2]
        rr = np.dot(r, r)
        rn = np.sqrt(rr)
        z = np.dot(r, u)
        a = -self.gm * r / (rr * rn)
        k = -1.5 * self.J2 * self.gm * self.R * self.R / rr ** 2 / rn
        a += k * ((1.0 - 5.0 * z * z / rr) * r + 2.0 * z * u)
        return np.concatenate([v, a])

    def orbit(self, x, rtol=1e-12):
        """The dense solution from 12:00 of a state true of the reference date."""
        y0 = np.concatenate([self.Mref.T @ x[:3], self.Mref.T @ x[3:]])
        sol = solve_ivp(self.f, (0.0, SPAN + 60.0), y0, method="DOP853", rtol=rtol, atol=1e-6, dense_output=True)
        assert sol.success
        return sol.sol

    def station(self, k, t):
        key = (k, t)
        if key not in self.cache:
            self.cache[key] = self.earth.station(self.places[k][4], t)
        return self.cache[key]

    def measure(self, sol, k, t, code):
        sid, lat, lon, h, itrs = self.places[k]
        Rr, Vr, M = self.station(k, t)
        tb = t
        for _ in range(4):
            rs = sol(tb)[:3]
            rho = np.linalg.norm(rs - Rr)
            tb = t - rho / C
        y = sol(tb)
        rs, vs = y[:3], y[3:]
        d = rs - Rr
        if code in (17, 18):
            e, n, u = enu(lat, lon)
            df = M @ d
            if code == 18:
                return np.arcsin(np.dot(df, u) / rho)
            return np.arctan2(np.dot(df, e), np.dot(df, n)) % (2 * np.pi)
        if code == 51:
            return self.two_way(sol, k, t)
        # what a Doppler tracker counts: the rate of change of the two-way range at the
        # time of reception, here by a five-point difference of this script's own
        # light-time solution (no closed form shared with the engine; its error, h^4/30
        # times the fifth derivative, is under a micrometre a second where a central
        # difference of 0.1 s would leave tenths of a millimetre a second)
        h = RATE_STEP
        f = lambda q: self.two_way(sol, k, q)
        return (f(t - 2 * h) - 8 * f(t - h) + 8 * f(t + h) - f(t + 2 * h)) / (12 * h)

    def two_way(self, sol, k, t):
        """Half the light-time path station -> satellite -> station, received at t."""
        itrs = self.places[k][4]
        Rr = self.earth.c2t(t).T @ itrs
        tb = t
        for _ in range(6):
            rho = np.linalg.norm(sol(tb)[:3] - Rr)
            tb = t - rho / C
        rs = sol(tb)[:3]
        rho = np.linalg.norm(rs - Rr)
        rup = rho
        for _ in range(4):
            Rt = self.earth.c2t(tb - rup / C).T @ itrs
            rup = np.linalg.norm(rs - Rt)
        return 0.5 * (rho + rup)
