#!/usr/bin/python3
"""States of SGP4 satellites at absolute UTC times, made once with Debian's python3-sgp4
(TEME, WGS-72), python3-skyfield (its ITRS frame, with the polar motion of the program's
Earth orientation file) and python3-erfa (TEME to J2000 by IAU 1976 precession and IAU 1980
nutation): tests/data/vehicles/sgp4_fixed_reference.txt.

The sets' epochs carry eight decimals of a day that no millisecond holds exactly (the
day fraction 0.30208333 is 26 099.999712 s), so a reader that rounds the epoch misses the
states by up to half a millisecond of flight. UT1 - UTC is the program's shipped Earth
orientation file (data/PyxData/CentralBodies/Earth/EOP.dat), interpolated by day as the
program does, so the Earth-fixed rows turn at the same UT1; its pole x and y (interpolated
by day at the TT date, as the program looks them up) place the ITRS rows. The J2000 rows are
TEME turned by the 1982 equation of the equinoxes (dpsi cos eps0, no kinematic terms: TEME's
mean equinox is that of the 1982 sidereal time) into true of date, then by ERFA's nutm80 and
pmat76 at TT: no Earth orientation enters them. The spans lie inside that file and away from
leap seconds. A block per set:
  SET <name>
  <line 1>
  <line 2>
  then one row every 6 hours for 10 days from the first whole hour after the epoch:
  UTC year month day hour, TEME x y z (km) vx vy vz (km/s) from python3-sgp4, ITRS x y z (m)
  vx vy vz (m/s), geodetic latitude, longitude (deg) and height (m) on WGS 84 from skyfield,
  J2000 x y z (m) vx vy vz (m/s) from ERFA.

Run: /usr/bin/python3 tools/make_sgp4_fixed_reference.py
"""
import datetime
import math
import os
import sys

import erfa
import numpy as np
from sgp4.api import WGS72, Satrec
from skyfield.api import EarthSatellite, load, wgs84
from skyfield.data import iers
from skyfield.framelib import itrs
from skyfield.timelib import Timescale

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_sgp4_reference import tle  # noqa: E402

OUT = os.path.join(HERE, "..", "tests", "data", "vehicles", "sgp4_fixed_reference.txt")
EOP = os.path.join(HERE, "..", "data", "PyxData", "CentralBodies", "Earth", "EOP.dat")

# name, epoch (y, m, d, h), n (rev/day), e, i, node, argp, M (deg), B*, ndot field
SETS = [
    ("leo", (2021, 3, 4, 5.5), 15.49, 0.0004, 51.64, 200.0, 80.0, 10.0, 2.5e-5, 1.0e-5),
    ("geo", (2019, 9, 2, 18.0), 1.00272, 0.0002, 0.05, 90.0, 200.0, 180.0, 0.0, 0.0),
    ("molniya", (2005, 2, 1, 1.0), 2.00563, 0.72, 63.4, 285.0, 270.0, 12.0, 1.0e-4, 0.0),
    ("eccentric", (1994, 10, 10, 10.0), 11.2, 0.21, 33.0, 40.0, 190.0, 5.0, 1.1e-4, 0.0),
    ("leo-2016", (2016, 11, 20, 7.25), 15.54, 0.0007, 97.5, 30.0, 120.0, 240.0, 4.0e-5, 2.0e-5),
]


def timescale_from_eop():
    """A skyfield time scale whose UT1 is the shipped file's (from 1973, where the
    whole leap seconds begin)."""
    mjd, dut1, px, py = [], [], [], []
    with open(EOP) as f:
        n = int(f.readline())
        for _ in range(n):
            w = f.readline().split()
            if float(w[0]) >= 41684:
                mjd.append(float(w[0]))
                dut1.append(float(w[5]))
                px.append(float(w[1]))
                py.append(float(w[3]))
    tt, delta_t, leap_dates, leap_offsets = iers.build_timescale_arrays(np.array(mjd),
                                                                        np.array(dut1))
    ts = Timescale((tt, delta_t), leap_dates, leap_offsets)
    ts.polar_motion_table = (np.array(mjd) + 2400000.5, np.array(px), np.array(py))
    return ts


def teme_to_j2000(jd_utc, fraction, r, v):
    """TEME to J2000 by IAU 1976/1980, free of Earth orientation."""
    tai1, tai2 = erfa.utctai(jd_utc, fraction)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    dpsi, _ = erfa.nut80(tt1, tt2)
    ee = dpsi * math.cos(erfa.obl80(tt1, tt2))
    M = erfa.pmat76(tt1, tt2).T @ erfa.nutm80(tt1, tt2).T @ erfa.rz(-ee, np.identity(3))
    return M @ np.array(r), M @ np.array(v)


def main():
    ts = timescale_from_eop()
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# Made by tools/make_sgp4_fixed_reference.py with python3-sgp4 (TEME) and "
                "python3-skyfield (ITRS with the polar motion and UT1 of the shipped EOP.dat) and "
                "python3-erfa (J2000 by IAU 1976/1980).\n")
        f.write("# UTC y m d h, TEME x y z (km) vx vy vz (km/s), ITRS x y z (m) vx vy vz (m/s), "
                "lat lon (deg) height (m), J2000 x y z (m) vx vy vz (m/s)\n")
        for k, (name, *el) in enumerate(SETS):
            l1, l2 = tle(91000 + k, *el)
            sat = EarthSatellite(l1, l2, name, ts)
            rec = Satrec.twoline2rv(l1, l2, WGS72)
            f.write("SET %s\n%s\n%s\n" % (name, l1, l2))
            y, mo, d, h = el[0]
            first = datetime.datetime(y, mo, d) + datetime.timedelta(hours=math.floor(h) + 1)
            for j in range(41):
                u = first + datetime.timedelta(hours=6 * j)
                jd = 367 * u.year - (7 * (u.year + (u.month + 9) // 12)) // 4 + \
                    275 * u.month // 9 + u.day + 1721013.5
                err, rt, vt = rec.sgp4(jd, u.hour / 24.0)
                if err:
                    raise SystemExit("%s: sgp4 error %d at %s" % (name, err, u))
                t = ts.utc(u.year, u.month, u.day, u.hour)
                p = sat.at(t)
                r, v = p.frame_xyz_and_velocity(itrs)
                g = wgs84.geographic_position_of(p)
                rj, vj = teme_to_j2000(jd, u.hour / 24.0, np.array(rt) * 1000.0, np.array(vt) * 1000.0)
                f.write("%d %d %d %d %.9f %.9f %.9f %.12f %.12f %.12f "
                        "%.4f %.4f %.4f %.7f %.7f %.7f %.10f %.10f %.4f "
                        "%.4f %.4f %.4f %.7f %.7f %.7f\n" % (
                            (u.year, u.month, u.day, u.hour) + tuple(rt) + tuple(vt) +
                            tuple(r.m) + tuple(v.m_per_s) +
                            (g.latitude.degrees, g.longitude.degrees, g.elevation.m) +
                            tuple(rj) + tuple(vj)))
    print("wrote", OUT)


if __name__ == "__main__":
    main()
