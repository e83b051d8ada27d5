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

Run: /usr/bin/python3 tools/make_vehicle_report_reference.py [output]
"""
import math
import os
import sys

import numpy as np
import sgp4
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


def orbit_rows():
    ts = load.timescale(builtin=True)
    # epoch seconds 0 = 1 Jul 2007 12:00:00 UTC, the tests' scenario epoch
    rows = []
    for name, a, e, i, raan, w, m0 in ORBITS:
        for k in range(5):
            dt = k * 1500.0
            t = ts.utc(2007, 7, 1, 12, 0, dt)
            r, v = kepler_state(a, e, i, raan, w, m0, dt)
            pos = build_position(Distance(m=r).au, Velocity(km_per_s=v / 1000.0).au_per_d,
                                 t, center=399)
            fr, fv = pos.frame_xyz_and_velocity(itrs)
            g = wgs84.geographic_position_of(pos)
            el = osculating_elements_of(pos)
            rows.append((name, dt, *r, *v, *fr.m, *(fv.km_per_s * 1000.0),
                         g.latitude.radians, g.longitude.radians, g.elevation.m,
                         el.semi_major_axis.m, el.eccentricity, el.inclination.radians,
                         el.longitude_of_ascending_node.radians,
                         el.argument_of_periapsis.radians, el.true_anomaly.radians))
    return rows


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# Generated by tools/make_vehicle_report_reference.py (python3-sgp4, "
                "python3-skyfield, python3-numpy); do not edit.\n")
        f.write("# TLE ssc epoch ndot nddotMant nddotExp bstarMant bstarExp incl node ecc "
                "argp manom mm | stored line 1 | stored line 2 | expected 1 | expected 2\n")
        for r in tle_rows():
            nums = " ".join(repr(x) for x in r[1:13])
            f.write(f"TLE {r[0]} {nums}|{r[13]}|{r[14]}|{r[15]}|{r[16]}\n")
        f.write("# ORBIT name t | GCRS r v (m, m/s) | ITRS r v | wgs84 lat lon h | "
                "a e i raan argp nu (skyfield osculating, GCRS)\n")
        for r in orbit_rows():
            f.write("ORBIT " + r[0] + " " + " ".join(repr(float(x)) for x in r[1:]) + "\n")


if __name__ == "__main__":
    main()
