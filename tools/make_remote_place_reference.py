#!/usr/bin/env python3
"""Reference tables of the place commands, made once with Debian's independent packages.

  tests/data/remote/setposition_reference.txt  facility SETPOSITION in each system (kilometres)
      and the geodetic position and Earth-fixed point python3-pyproj gives for it (WGS84)
  tests/data/remote/ellipse_reference.txt      area-target ellipse boundaries: the points
      the 3-degree step gives, from GeodSolve's direct geodesic problem (WGS84)

Run: /usr/bin/python3 tools/make_remote_place_reference.py
"""
import math, os, subprocess
from pyproj import Transformer

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "remote")
A, F = 6378137.0, 1 / 298.257223563
E2 = F * (2 - F)

to_ecef = Transformer.from_crs("EPSG:4979", "EPSG:4978", always_xy=True)
to_lla = Transformer.from_crs("EPSG:4978", "EPSG:4979", always_xy=True)
# geocentric latitude on the ellipsoid to geodetic latitude (PROJ's geoc conversion, inverted)
geoc = Transformer.from_pipeline("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                                 "+step +inv +proj=geoc +ellps=WGS84 "
                                 "+step +proj=unitconvert +xy_in=rad +xy_out=deg")


def row(system, a, b, c):
    """a, b, c as typed (degrees, kilometres); answers lat, lon (deg), alt, x, y, z (km)."""
    if system == "GEODETIC":
        lat, lon, h = a, b, c * 1000
    elif system == "GEOCENTRIC":
        lon, lat = geoc.transform(b, a)
        h = c * 1000
    else:
        if system == "SPHERICAL":
            r = c * 1000
            p = (r * math.cos(math.radians(a)) * math.cos(math.radians(b)),
                 r * math.cos(math.radians(a)) * math.sin(math.radians(b)), r * math.sin(math.radians(a)))
        elif system == "CARTESIAN":
            p = (a * 1000, b * 1000, c * 1000)
        else:  # CYLINDRICAL
            p = (a * 1000 * math.cos(math.radians(b)), a * 1000 * math.sin(math.radians(b)), c * 1000)
        lon, lat, h = to_lla.transform(*p)
    x, y, z = to_ecef.transform(lon, lat, h)
    return lat, lon, h / 1000, x / 1000, y / 1000, z / 1000


POSITIONS = [("GEODETIC", 35.4259, -116.8895, 1.0), ("GEODETIC", -89.5, 359.0, 0.0),
             ("GEOCENTRIC", 45.0, 10.0, 0.5), ("GEOCENTRIC", -60.0, -170.0, 0.0),
             ("SPHERICAL", 30.0, 40.0, 6380.0), ("SPHERICAL", -10.0, 200.0, 6400.5),
             ("CARTESIAN", 4000.0, 3000.0, 4000.0), ("CARTESIAN", -1200.0, 0.0, -6300.0),
             ("CYLINDRICAL", 5100.0, 75.0, 4000.0), ("CYLINDRICAL", 6378.137, -30.0, 0.0)]

# centre lat, lon (deg), semi-major and semi-minor (km), bearing (deg)
ELLIPSES = [(10.0, 20.0, 100.0, 50.0, 45.0), (-40.0, 150.0, 300.0, 300.0, 0.0),
            (60.0, -30.0, 200.0, 20.0, 100.0)]


def ellipse(lat, lon, a, b, bearing):
    # the generator's count for a 3-degree step: 1 + 2 pi / step truncated is 120, so the
    # points are 2 pi / 119 apart, from the a axis at the bearing plus 180 degrees
    step = 2 * math.pi / 119
    lines = []
    for k in range(120):
        t = k * step
        rho = a * b / math.sqrt(a * a * math.sin(t) ** 2 + b * b * math.cos(t) ** 2)
        lines.append("%.12f %.12f %.12f %.6f" % (lat, lon, bearing + 180 + math.degrees(t), rho * 1000))
    r = subprocess.run(["GeodSolve", "-p", "9", "-e", str(A), str(F)],
                       input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    return [tuple(float(v) for v in l.split()[:2]) for l in r.stdout.splitlines()]


def main():
    with open(os.path.join(OUT, "setposition_reference.txt"), "w") as f:
        f.write("# Made by tools/make_remote_place_reference.py with python3-pyproj (WGS84).\n")
        f.write("# system a b c (degrees, km as typed) -> lat lon (deg) alt x y z (km)\n")
        for s, a, b, c in POSITIONS:
            f.write("%s %r %r %r  %.10f %.10f %.9f %.9f %.9f %.9f\n" % ((s, a, b, c) + row(s, a, b, c)))
    with open(os.path.join(OUT, "ellipse_reference.txt"), "w") as f:
        f.write("# Made by tools/make_remote_place_reference.py with GeodSolve (direct problem, WGS84): the ellipse's\n")
        f.write("# 120 points 360/119 degrees apart, from the a axis at the bearing + 180, clockwise.\n")
        f.write("# ELLIPSE lat lon a b bearing (deg, km), then 120 lines lat lon (deg)\n")
        for e in ELLIPSES:
            f.write("ELLIPSE %r %r %r %r %r\n" % e)
            for lat, lon in ellipse(*e):
                f.write("%.9f %.9f\n" % (lat, lon))


if __name__ == "__main__":
    main()
