#!/usr/bin/python3
"""Leg lengths of the route tests (run once; output checked in).

gtarc_legs.txt: great-circle lengths of the legs of the test routes on the tests' spherical
body (radius 6378137 m), from pyproj's geodesic on that sphere.
  lat1 lon1 lat2 lon2 (degrees) length (m)
"""
from pyproj import Geod

R = 6378137.0
LEGS = [
    (10.0, 20.0, 12.0, 25.0),
    (12.0, 25.0, 15.0, 22.0),
    (15.0, 22.0, 15.5, 21.0),
]


def main():
    g = Geod(a=R, b=R)
    with open('tests/data/vehicles/gtarc_legs.txt', 'w') as f:
        f.write('# lat1 lon1 lat2 lon2 length (tools/make_route_reference.py)\n')
        for lat1, lon1, lat2, lon2 in LEGS:
            _, _, d = g.inv(lon1, lat1, lon2, lat2)
            f.write('%.1f %.1f %.1f %.1f %.17g\n' % (lat1, lon1, lat2, lon2, d))


if __name__ == '__main__':
    main()
