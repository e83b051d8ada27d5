#!/usr/bin/python3
"""The geodesic of a route along a meridian, from GeodSolve (geographiclib-tools) on WGS 84,
once, into tests/data/astro/route_meridian.txt: a meridian is a geodesic and the great arc
a route draws between two points of one meridian stays on it, so its length and the point
reached after each distance are the geodesic's.
  length <lat1> <lat2> <s12 m>
  at <s m> <lat deg>     the point s metres along, every 500 km

Run: /usr/bin/python3 tools/make_route_meridian_reference.py
"""
import os
import subprocess


def geod(args, line):
    out = subprocess.run(["GeodSolve"] + args + ["-p", "9"], input=line, capture_output=True,
                         text=True, check=True).stdout.split()
    return [float(x) for x in out]


LAT1, LAT2 = 10.0, 80.0
s12 = geod(["-i"], "%r 0 %r 0\n" % (LAT1, LAT2))[2]
out = ["# made by tools/make_route_meridian_reference.py with GeodSolve (WGS 84)",
       "length %.1f %.1f %.6f" % (LAT1, LAT2, s12)]
s = 500e3
while s < s12:
    lat = geod([], "%r 0 0 %r\n" % (LAT1, s))[0]
    out.append("at %.1f %.12f" % (s, lat))
    s += 500e3
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "astro",
                    "route_meridian.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
print("wrote", path)
