#!/usr/bin/python3
"""Earth-fixed states of SGP4 satellites, made once with Debian's python3-skyfield (its
ITRS frame without polar motion, its own UT1): tests/data/vehicles/sgp4_fixed_reference.txt.

The sets' spans lie inside the program's shipped Earth orientation file and away from leap
seconds. A block per set:
  SET <name>
  <line 1>
  <line 2>
  then one row every 6 hours for 10 days: minutes from the epoch, x y z (m), vx vy vz (m/s),
  geodetic latitude, longitude (deg) and height (m) on WGS 84.

Run: /usr/bin/python3 tools/make_sgp4_fixed_reference.py
"""
import os
import sys

from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_sgp4_reference import tle  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                   "vehicles", "sgp4_fixed_reference.txt")

# name, epoch (y, m, d, h), n (rev/day), e, i, node, argp, M (deg), B*, ndot field
SETS = [
    ("leo", (2021, 3, 4, 5.5), 15.49, 0.0004, 51.64, 200.0, 80.0, 10.0, 2.5e-5, 1.0e-5),
    ("geo", (2019, 9, 2, 18.0), 1.00272, 0.0002, 0.05, 90.0, 200.0, 180.0, 0.0, 0.0),
    ("molniya", (2005, 2, 1, 1.0), 2.00563, 0.72, 63.4, 285.0, 270.0, 12.0, 1.0e-4, 0.0),
    ("eccentric", (1994, 10, 10, 10.0), 11.2, 0.21, 33.0, 40.0, 190.0, 5.0, 1.1e-4, 0.0),
]


def main():
    ts = load.timescale(builtin=True)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("# Made by tools/make_sgp4_fixed_reference.py with python3-skyfield "
                "(ITRS, no polar motion).\n")
        f.write("# minutes x y z (m) vx vy vz (m/s) lat lon (deg) height (m)\n")
        for k, (name, *el) in enumerate(SETS):
            l1, l2 = tle(91000 + k, *el)
            sat = EarthSatellite(l1, l2, name, ts)
            f.write("SET %s\n%s\n%s\n" % (name, l1, l2))
            for j in range(41):
                minutes = 360.0 * j
                t = sat.epoch + minutes / 1440.0
                p = sat.at(t)
                r, v = p.frame_xyz_and_velocity(itrs)
                g = wgs84.geographic_position_of(p)
                f.write("%.1f %.4f %.4f %.4f %.7f %.7f %.7f %.10f %.10f %.4f\n" % (
                    (minutes,) + tuple(r.m) + tuple(v.m_per_s) +
                    (g.latitude.degrees, g.longitude.degrees, g.elevation.m)))
    print("wrote", OUT)


if __name__ == "__main__":
    main()
