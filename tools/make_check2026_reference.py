#!/usr/bin/python3
"""Earth-fixed states of the ISS set of tests/app/fixtures/Check2026/sats.tle, made once with
Debian's python3-skyfield (ITRS with the polar motion of the same data): fixed_reference.txt
beside it.

The times lie past the Earth orientation data the fixture names (its EOP.dat: the last 40
records of the shipped data/PyxData/CentralBodies/Earth/EOP.dat, to 29 Nov 2022), where the
program holds the last UT1 - UTC and pole: the skyfield time scale here, built from the
shipped file for its leap seconds, holds them the same way, so the rows are what the program's "Fixed
Position" report must give.
Rows: UTC seconds after 2 Mar 2026 12:00:00, x y z (km), vx vy vz (km/s).

Run: /usr/bin/python3 tools/make_check2026_reference.py
"""
import os

import numpy as np
from skyfield.api import EarthSatellite
from skyfield.data import iers
from skyfield.framelib import itrs
from skyfield.timelib import Timescale

HERE = os.path.dirname(os.path.abspath(__file__))
DIR = os.path.join(HERE, "..", "tests", "app", "fixtures", "Check2026")
EOP = os.path.join(HERE, "..", "data", "PyxData", "CentralBodies", "Earth", "EOP.dat")


def main():
    mjd, dut1, px, py = [], [], [], []
    with open(EOP) as f:
        for _ in range(int(f.readline())):
            w = f.readline().split()
            if float(w[0]) >= 41684:
                mjd.append(float(w[0]))
                dut1.append(float(w[5]))
                px.append(float(w[1]))
                py.append(float(w[3]))
    # past the data the last values are held, a day at a time to 2026
    last = mjd[-1]
    for d in range(1, 1300):
        mjd.append(last + d)
        dut1.append(dut1[-1])
        px.append(px[-1])
        py.append(py[-1])
    tt, delta_t, leap_dates, leap_offsets = iers.build_timescale_arrays(np.array(mjd), np.array(dut1))
    ts = Timescale((tt, delta_t), leap_dates, leap_offsets)
    ts.polar_motion_table = (np.array(mjd) + 2400000.5, np.array(px), np.array(py))
    with open(os.path.join(DIR, "sats.tle")) as f:
        lines = f.read().split("\n")
    sat = EarthSatellite(lines[1], lines[2], lines[0], ts)
    with open(os.path.join(DIR, "fixed_reference.txt"), "w") as f:
        f.write("# Made by tools/make_check2026_reference.py with python3-skyfield (ITRS with the "
                "polar motion, UT1 - UTC and pole held past EOP.dat).\n")
        for k in range(5):
            t = ts.utc(2026, 3, 2, 12, 0, 30 * k)
            r, v = sat.at(t).frame_xyz_and_velocity(itrs)
            f.write("%d %.6f %.6f %.6f %.9f %.9f %.9f\n" % ((30 * k,) + tuple(r.km) + tuple(v.km_per_s)))
    print("wrote", os.path.join(DIR, "fixed_reference.txt"))


if __name__ == "__main__":
    main()
