#!/usr/bin/python3
"""Leg lengths of the route tests (run once; output checked in).

gtarc_legs.txt: great-circle lengths of the legs of the test routes on the tests' spherical
body (radius 6378137 m), from pyproj's geodesic on that sphere.
  lat1 lon1 lat2 lon2 (degrees) length (m)
gtarc_spline.txt: the CubicSpline timing of the same route with its waypoints at 0, 4000,
6000 and 7000 s: scipy's monotone piecewise-cubic interpolant (PchipInterpolator) of the
distance run (the geodesic lengths above, summed) against time, every 10 s.
  time (s) distance run (m) speed (m/s)
"""
from pyproj import Geod
from scipy.interpolate import PchipInterpolator

R = 6378137.0
LEGS = [
    (10.0, 20.0, 12.0, 25.0),
    (12.0, 25.0, 15.0, 22.0),
    (15.0, 22.0, 15.5, 21.0),
]


def main():
    g = Geod(a=R, b=R)
    lengths = []
    with open('tests/data/vehicles/gtarc_legs.txt', 'w') as f:
        f.write('# lat1 lon1 lat2 lon2 length (tools/make_route_reference.py)\n')
        for lat1, lon1, lat2, lon2 in LEGS:
            _, _, d = g.inv(lon1, lat1, lon2, lat2)
            f.write('%.1f %.1f %.1f %.1f %.17g\n' % (lat1, lon1, lat2, lon2, d))
            lengths.append(d)
    times = [0.0, 4000.0, 6000.0, 7000.0]
    run = [0.0]
    for d in lengths:
        run.append(run[-1] + d)
    p = PchipInterpolator(times, run)
    v = p.derivative()
    with open('tests/data/vehicles/gtarc_spline.txt', 'w') as f:
        f.write('# time distance speed (tools/make_route_reference.py)\n')
        for k in range(701):
            t = 10.0 * k
            f.write('%.1f %.17g %.17g\n' % (t, float(p(t)), float(v(t))))


if __name__ == '__main__':
    main()
