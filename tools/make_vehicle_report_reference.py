#!/usr/bin/python3
"""Reference table of the vehicle report providers.

Writes tests/data/vehicles/vehicle_report_reference.txt from independent packages:

  TLE   the fields of every element set of the verification file python3-sgp4 ships
        (SGP4-VER.TLE), read from their columns as sgp4 reads them, and the two lines the
        formatter must write from them; each expected pair is checked with sgp4's
        verify_checksum and twoline2rv, which must give the same elements as the original.
  ORBIT two-body orbits (LEO, Molniya-type, equatorial circular) sampled in GCRS, with
        skyfield's ITRS position and velocity, wgs84 latitude, longitude and height, and
        skyfield's osculating elements.
  BODY  at the same times: the Sun and the Moon from the Earth's centre in ICRS axes with
        this system's light-time convention (target at t - L, plus the Earth's velocity
        times L), from erfa epv00 and moon98; the Sun's azimuth, elevation and range from
        the satellite in the Fixed local-vertical frame (skyfield's ITRS rotation) and in
        the body frame of the fixed attitude BODYQ.
  ELEM  spherical elements (textbook north/east azimuth) and equinoctial elements
        (from skyfield's osculating elements) at the same times.
  ATT   attitude matrices built with numpy from 3-1-3 and 3-2-1 rotation sequences, their
        quaternions (scalar last) and the angles scipy extracts from them, gimbal lock
        included; 3-2-1 is R3(yaw) R2(pitch) R1(roll), the product this system's
        yaw-pitch-roll code 321 names.

Run: /usr/bin/python3 tools/make_vehicle_report_reference.py [output]
"""
import math
import os
import sys

import erfa
import numpy as np
import sgp4
from scipy.spatial.transform import Rotation
from sgp4.api import Satrec
from sgp4 import io as sgp4io
from skyfield.api import load, wgs84
from skyfield.elementslib import osculating_elements_of
from skyfield.framelib import itrs
from skyfield.positionlib import build_position
from skyfield.units import Distance, Velocity

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    ROOT, "tests", "data", "vehicles", "vehicle_report_reference.txt")

MU = 3.986004418e14  # m^3/s^2, the Earth's WGS84 value the tests' Earth uses


def checksum(line):
    s = 0
    for c in line[:68]:
        if c.isdigit():
            s += int(c)
        elif c == "-":
            s += 1
    return s % 10


def exp_field(mant_text, exp_text):
    """The sign, digits and exponent of an assumed-point field as the formatter writes it."""
    sign = "-" if mant_text[0] == "-" else "+"
    digits = mant_text[1:6].replace(" ", "0")
    value = float(sign + "." + digits) * 10.0 ** int(exp_text)
    if value == 0.0:
        return "+00000+0"
    # normalise as the formatter does: +-0.DDDDD x 10^E
    mant, e = f"{value:+.4e}".split("e")
    e = int(e)
    return f"{mant[0]}{mant[1]}{mant[3:7]}{'-' if e < 0 else '+'}{abs(e + 1)}"


def tle_rows():
    path = os.path.join(os.path.dirname(sgp4.__file__), "SGP4-VER.TLE")
    lines = [l.rstrip("\r\n") for l in open(path)]
    rows = []
    for i, l1 in enumerate(lines):
        if not l1.startswith("1 ") or i + 1 >= len(lines) or not lines[i + 1].startswith("2 "):
            continue
        l2 = lines[i + 1][:69]
        l1 = l1[:69]
        ssc = l1[2:7]
        epoch = float(l1[18:32])
        ndot = float(l1[33:43])
        nddm = float((l1[44] if l1[44] in "+-" else "+") + "." + l1[45:50].replace(" ", "0"))
        nde = int(l1[50:52])
        bsm = float((l1[53] if l1[53] in "+-" else "+") + "." + l1[54:59].replace(" ", "0"))
        bse = int(l1[59:61])
        incl = float(l2[8:16])
        node = float(l2[17:25])
        ecc = float("." + l2[26:33].replace(" ", "0"))
        argp = float(l2[34:42])
        manom = float(l2[43:51])
        mm = float(l2[52:63])
        # the expected lines
        nd = f"{ndot:.8f}"
        nd = ("-" if ndot < 0 else "+") + f"{nd[nd.index('.'):]:>9}"
        e1 = ("1 %5s" % ssc.strip()) + "U" + " " + f"{l1[9:17]:8s}" + " " + f"{epoch:014.8f}" \
            + " " + f"{nd:>10}" + " " + exp_field(l1[44:50], l1[50:52]) + " " \
            + exp_field(l1[53:59], l1[59:61]) + " " + (l1[62] if l1[62].isdigit() else "0") \
            + " " + f"{l1[64:68]:>4}"
        e2 = ("2 %5s" % ssc.strip()) + " " + f"{incl:08.4f}" + " " + f"{node:08.4f}" + " " \
            + f"{round(ecc * 1e7):07d}" + " " + f"{argp:08.4f}" + " " + f"{manom:08.4f}" \
            + " " + f"{mm:11.8f}" + f"{l2[63:68]:>5}"
        assert len(e1) == 68 and len(e2) == 68, (e1, e2)
        e1 += str(checksum(e1))
        e2 += str(checksum(e2))
        sgp4io.verify_checksum(e1, e2)
        a = Satrec.twoline2rv(l1.ljust(69), l2.ljust(69))
        b = Satrec.twoline2rv(e1, e2)
        for f in ("satnum", "epochyr", "epochdays", "ndot", "nddot", "bstar", "inclo",
                  "nodeo", "ecco", "argpo", "mo", "no_kozai", "revnum", "elnum"):
            va, vb = getattr(a, f), getattr(b, f)
            assert va == vb or abs(va - vb) <= 1e-12 * max(1.0, abs(va)), (ssc, f, va, vb)
        rows.append((ssc.strip(), epoch, ndot, nddm, nde, bsm, bse, incl, node, ecc, argp,
                     manom, mm, l1, l2, e1, e2))
    return rows


def kepler_state(a, e, i, raan, w, m0, t):
    n = math.sqrt(MU / a ** 3)
    M = m0 + n * t
    E = M
    for _ in range(50):
        E -= (E - e * math.sin(E) - M) / (1 - e * math.cos(E))
    nu = 2 * math.atan2(math.sqrt(1 + e) * math.sin(E / 2), math.sqrt(1 - e) * math.cos(E / 2))
    p = a * (1 - e * e)
    r = p / (1 + e * math.cos(nu))
    rp = np.array([r * math.cos(nu), r * math.sin(nu), 0.0])
    vp = np.array([-math.sin(nu), e + math.cos(nu), 0.0]) * math.sqrt(MU / p)
    cO, sO, ci, si, cw, sw = math.cos(raan), math.sin(raan), math.cos(i), math.sin(i), \
        math.cos(w), math.sin(w)
    R = np.array([[cO * cw - sO * sw * ci, -cO * sw - sO * cw * ci, sO * si],
                  [sO * cw + cO * sw * ci, -sO * sw + cO * cw * ci, -cO * si],
                  [sw * si, cw * si, ci]])
    return R @ rp, R @ vp


ORBITS = [
    # name, a (m), e, i, raan, w, M0 (radians)
    ("LEO", 6878137.0, 0.001, math.radians(51.6), math.radians(30.0), math.radians(40.0), 0.3),
    ("MOLNIYA", 26554000.0, 0.72, math.radians(63.4), math.radians(100.0), math.radians(270.0),
     0.1),
    ("EQUATORIAL", 42164000.0, 0.0, 0.0, 0.0, 0.0, 0.7),
]


def samples():
    """Every orbit's five sample times: name, seconds, skyfield time, GCRS r and v, position."""
    ts = load.timescale(builtin=True)
    # epoch seconds 0 = 1 Jul 2007 12:00:00 UTC, the tests' scenario epoch
    for name, a, e, i, raan, w, m0 in ORBITS:
        for k in range(5):
            dt = k * 1500.0
            t = ts.utc(2007, 7, 1, 12, 0, dt)
            r, v = kepler_state(a, e, i, raan, w, m0, dt)
            pos = build_position(Distance(m=r).au, Velocity(km_per_s=v / 1000.0).au_per_d,
                                 t, center=399)
            yield name, dt, t, r, v, pos


def orbit_rows():
    rows = []
    for name, dt, t, r, v, pos in samples():
        fr, fv = pos.frame_xyz_and_velocity(itrs)
        g = wgs84.geographic_position_of(pos)
        el = osculating_elements_of(pos)
        rows.append((name, dt, *r, *v, *fr.m, *(fv.km_per_s * 1000.0),
                     g.latitude.radians, g.longitude.radians, g.elevation.m,
                     el.semi_major_axis.m, el.eccentricity, el.inclination.radians,
                     el.longitude_of_ascending_node.radians,
                     el.argument_of_periapsis.radians, el.true_anomaly.radians))
    return rows


AU = erfa.DAU
C_LIGHT = 299792458.0
# the fixed attitude of the body-frame rows: yaw 30, pitch 20, roll 10 degrees (3-2-1)
BODY_Q = Rotation.from_euler("ZYX", [30.0, 20.0, 10.0], degrees=True).as_quat()


def r1(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, s], [0, -s, c]])


def r2(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, -s], [0, 1, 0], [s, 0, c]])


def r3(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def frame_matrix(q):
    """The inertial-to-body matrix of a scalar-last quaternion (the transpose of scipy's)."""
    return Rotation.from_quat(q).as_matrix().T


def earth_bary(tdb1, tdb2):
    _, pvb = erfa.epv00(tdb1, tdb2)
    return np.array(pvb[0]) * AU, np.array(pvb[1]) * AU / 86400.0


def sun_bary(tdb1, tdb2):
    pvh, pvb = erfa.epv00(tdb1, tdb2)
    return (np.array(pvb[0]) - np.array(pvh[0])) * AU


def moon_bary(tdb1, tdb2):
    pv = erfa.moon98(tdb1, tdb2)
    return np.array(pv[0]) * AU + earth_bary(tdb1, tdb2)[0]


def apparent(target, tdb1, tdb2):
    """Target at t - L less the Earth at t, plus the Earth's velocity times L."""
    e, ev = earth_bary(tdb1, tdb2)
    L = 0.0
    for _ in range(10):
        d = target(tdb1, tdb2 - L / 86400.0) - e
        L = np.linalg.norm(d) / C_LIGHT
    d = target(tdb1, tdb2 - L / 86400.0) - e
    return d + ev * L


def lvlh(r, v):
    """Local vertical: z toward nadir, y against the orbit normal, x completing (textbook)."""
    z = -r / np.linalg.norm(r)
    h = np.cross(r, v)
    y = -h / np.linalg.norm(h)
    x = np.cross(y, z)
    return np.array([x, y, z])


def aer(m, d):
    x, y, z = m @ d
    return math.atan2(y, x) % (2 * math.pi), math.atan2(-z, math.hypot(x, y)), np.linalg.norm(d)


def body_rows():
    rows = []
    for name, dt, t, r, v, pos in samples():
        tdb1, tdb2 = t.whole, t.tdb_fraction
        sun = apparent(sun_bary, tdb1, tdb2)
        moon = apparent(moon_bary, tdb1, tdb2)
        fr, fv = pos.frame_xyz_and_velocity(itrs)
        rf, vf = fr.m, fv.km_per_s * 1000.0
        sf = itrs.rotation_at(t) @ sun
        ecf = aer(lvlh(rf, vf), sf - rf)
        baz, bel, brng = aer(frame_matrix(BODY_Q), sun - r)
        baz = (baz + math.pi) % (2 * math.pi) - math.pi
        rows.append((name, dt, *sun, *moon, *ecf, baz, -bel, brng))
    return rows


def elem_rows():
    rows = []
    for name, dt, t, r, v, pos in samples():
        rr, vv = np.linalg.norm(r), np.linalg.norm(v)
        ra = math.atan2(r[1], r[0]) % (2 * math.pi)
        dec = math.asin(r[2] / rr)
        fpa = math.asin(np.dot(r, v) / (rr * vv))
        east = np.cross([0.0, 0.0, 1.0], r)
        east /= np.linalg.norm(east)
        north = np.cross(r, east) / rr
        az = math.atan2(np.dot(v, east), np.dot(v, north)) % (2 * math.pi)
        el = osculating_elements_of(pos)
        ee, inc = el.eccentricity, el.inclination.radians
        node, argp = el.longitude_of_ascending_node.radians, el.argument_of_periapsis.radians
        wbar = node + argp
        lam = (el.mean_anomaly.radians + wbar) % (2 * math.pi)
        rows.append((name, dt, ra, dec, rr, fpa, az, vv, el.semi_major_axis.m,
                     ee * math.sin(wbar), ee * math.cos(wbar), math.tan(inc / 2) * math.sin(node),
                     math.tan(inc / 2) * math.cos(node), lam))
    return rows


ATT_CASES = [
    # sequence, three angles (degrees) in the provider's order: A, B, C of 3-1-3, where
    # the matrix is R3(C) R1(B) R3(A); yaw, pitch, roll of 3-2-1, where it is
    # R3(yaw) R2(pitch) R1(roll), the product the yaw-pitch-roll code names
    (313, 40.0, 25.0, -70.0),
    (313, -150.0, 120.0, 10.0),
    (313, 35.0, 0.0, 20.0),    # gimbal lock: only A + C is defined
    (313, 10.0, 180.0, 50.0),  # gimbal lock: only A - C is defined
    (321, 30.0, 20.0, 10.0),
    (321, -120.0, -45.0, 170.0),
    (321, 50.0, 90.0, 15.0),   # gimbal lock
    (321, 50.0, -90.0, 15.0),  # gimbal lock
]


def att_rows():
    import warnings
    rows = []
    for seq, a, b, c in ATT_CASES:
        x, y, z = (math.radians(v) for v in (a, b, c))
        if seq == 313:
            m = r3(z) @ r1(y) @ r3(x)
        else:
            m = r3(x) @ r2(y) @ r1(z)
        q = Rotation.from_matrix(m.T).as_quat()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            # m is the transpose of the active rotation: R3(C) R1(B) R3(A) is intrinsic ZXZ
            # (A, B, C); R3(y) R2(p) R1(r) is intrinsic XYZ (r, p, y)
            if seq == 313:
                got = Rotation.from_quat(q).as_euler("ZXZ")
            else:
                got = Rotation.from_quat(q).as_euler("XYZ")[::-1]
        assert np.allclose(frame_matrix(q), m, atol=1e-14)
        lock = 1 if (seq == 313 and abs(math.cos(y)) > 1 - 1e-12) or \
            (seq == 321 and abs(math.sin(y)) > 1 - 1e-12) else 0
        rows.append((seq, *q, *m.flatten(), *got, lock))
    return rows


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# Generated by tools/make_vehicle_report_reference.py (python3-sgp4, "
                "python3-skyfield, python3-erfa, python3-numpy, python3-scipy); do not edit.\n")
        f.write("# TLE ssc epoch ndot nddotMant nddotExp bstarMant bstarExp incl node ecc "
                "argp manom mm | stored line 1 | stored line 2 | expected 1 | expected 2\n")
        for r in tle_rows():
            nums = " ".join(repr(x) for x in r[1:13])
            f.write(f"TLE {r[0]} {nums}|{r[13]}|{r[14]}|{r[15]}|{r[16]}\n")
        f.write("# ORBIT name t | GCRS r v (m, m/s) | ITRS r v | wgs84 lat lon h | "
                "a e i raan argp nu (skyfield osculating, GCRS)\n")
        for r in orbit_rows():
            f.write("ORBIT " + r[0] + " " + " ".join(repr(float(x)) for x in r[1:]) + "\n")
        f.write("# BODYQ q1 q2 q3 q4: the fixed attitude of the body-frame Sun rows\n")
        f.write("BODYQ " + " ".join(repr(float(x)) for x in BODY_Q) + "\n")
        f.write("# BODY name t | Sun (m, ICRS, from the Earth) | Moon | Sun az el range in the "
                "Fixed local vertical | in the body frame (az in [-pi, pi], el toward +z)\n")
        for r in body_rows():
            f.write("BODY " + r[0] + " " + " ".join(repr(float(x)) for x in r[1:]) + "\n")
        f.write("# ELEM name t | ra dec radius fpa azimuth speed | a e*sin(wbar) e*cos(wbar) "
                "tan(i/2)*sin(raan) tan(i/2)*cos(raan) mean longitude\n")
        for r in elem_rows():
            f.write("ELEM " + r[0] + " " + " ".join(repr(float(x)) for x in r[1:]) + "\n")
        f.write("# ATT sequence | q1 q2 q3 q4 (scalar last) | matrix (rows) | angles scipy extracts, "
                "in the provider's order | gimbal lock\n")
        for r in att_rows():
            f.write("ATT " + " ".join(repr(float(x)) for x in r[:-1]) + f" {r[-1]}\n")


if __name__ == "__main__":
    main()
