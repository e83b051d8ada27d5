#!/usr/bin/python3
"""Reference table of the relative azimuth-elevation-range tests, from python3-skyfield.

A satellite (SGP4 from a fixed element set) seen from ground sites on the WGS84 ellipsoid:
the satellite's Earth-fixed (ITRS) states and the sites' Earth-fixed positions come from
skyfield, and so do the answers: altaz() of the topocentric vector (no refraction) and the
range rate of frame_latlon_and_rates(site). Polar motion is left out; both the states and the
answers use the same Earth-fixed frame, which is all the tests need.

Lines:
  site K lat_deg lon_deg alt_m x y z                           (m)
  sat  K t_s x y z vx vy vz az_rad el_rad range_m range_rate_m_s

usage: make_aer_reference.py [OUTPUT]
"""
import math
import os
import sys

from skyfield.api import EarthSatellite, load, wgs84
from skyfield.framelib import itrs

L1 = "1 25544U 98067A   24079.07757601  .00016717  00000-0  30082-3 0  9991"
L2 = "2 25544  51.6405 339.7760 0004734  34.5453 325.5810 15.49516012444489"
SITES = [(40.4313, -4.2480, 834.0), (-33.93, 18.42, 10.0), (64.8, -147.7, 150.0)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "tests", "data", "geom", "skyfield_aer.txt")
    ts = load.timescale(builtin=True)
    sat = EarthSatellite(L1, L2, "ISS", ts)
    y, mo, d, h, mi, s = sat.epoch.utc
    lines = ["# relative AER (python3-skyfield %s); times in s after UTC %04d-%02d-%02d %02d:%02d:%09.6f"
             % (__import__("skyfield").__version__, y, mo, d, h, mi, s)]
    lines.append("epoch %d %d %d %d %d %.6f" % (y, mo, d, h, mi, s))
    for k, (lat, lon, alt) in enumerate(SITES):
        site = wgs84.latlon(lat, lon, elevation_m=alt)
        x, yy, z = site.itrs_xyz.m
        lines.append("site %d %.6f %.6f %.3f %.6f %.6f %.6f" % (k, lat, lon, alt, x, yy, z))
        for i in range(24):
            dt = 37.0 + 311.0 * i
            t = ts.utc(y, mo, d, h, mi, s + dt)
            p = sat.at(t)
            r, v = p.frame_xyz_and_velocity(itrs)
            topo = (sat - site).at(t)
            el, az, dist = topo.altaz()
            rates = topo.frame_latlon_and_rates(site)
            rr = rates[5].km_per_s * 1000.0
            lines.append("sat %d %.3f %.6f %.6f %.6f %.9f %.9f %.9f %.15e %.15e %.6f %.9f"
                         % (k, dt, r.m[0], r.m[1], r.m[2], v.m_per_s[0], v.m_per_s[1],
                            v.m_per_s[2], az.radians, el.radians, dist.m, rr))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
