#!/usr/bin/python3
"""Relative position-velocity reference over the 7-day facility-to-satellite case, from
python3-skyfield.

Reads tests/data/access/fac_sat_access.txt (the site) and the WINDOW lines of
tests/data/access/fac_sat_report.txt (made by tools/make_access_report_reference.py), and
writes tests/data/access/fac_sat_relposvel.txt:
  REL t x y z vx vy vz   at the same sample times as the AER lines: the satellite's ITRS
                         state at t + d minus the site's at t (the site is still in ITRS),
                         d the light time iterated to convergence.

Run: /usr/bin/python3 tools/make_relposvel_reference.py  (from the repository root)
"""
import sys

import numpy as np
from skyfield.api import wgs84

# the same element set, epoch and Earth-fixed states as the AER reference
from make_access_report_reference import C, states


def main():
    site = None
    with open("tests/data/access/fac_sat_access.txt") as f:
        for line in f:
            w = line.split()
            if w and w[0] == "SITE":
                site = tuple(float(x) for x in w[1:4])
    windows = []
    with open("tests/data/access/fac_sat_report.txt") as f:
        for line in f:
            w = line.split()
            if w and w[0] == "WINDOW":
                windows.append((int(w[1]), float(w[2]), float(w[3])))
    lat, lon, alt = site
    site_pos = wgs84.latlon(lat, lon, elevation_m=alt).itrs_xyz.m
    out = ["# Relative position-velocity reference of the case of fac_sat_access.txt (skyfield",
           "# ITRS states, light time on the satellite); written by tools/make_relposvel_reference.py"]
    for i, r0, r1 in windows:
        out.append("WINDOW %d %.1f %.1f" % (i, r0, r1))
        times = []
        t = r0
        while t < r1 - 1e-6:
            times.append(t)
            t += 60.0
        times.append(r1)
        for t in times:
            d = 0.0
            for _ in range(50):
                p, v = states(t + d)
                nd = float(np.linalg.norm(p - site_pos)) / C
                if abs(nd - d) < 1e-14:
                    break
                d = nd
            rho = p - site_pos
            out.append("REL %.3f %.6f %.6f %.6f %.9f %.9f %.9f" % ((t,) + tuple(rho) + tuple(v)))
    with open("tests/data/access/fac_sat_relposvel.txt", "w") as f:
        f.write("\n".join(out) + "\n")
    print(len(out), "lines")


if __name__ == "__main__":
    sys.exit(main())
