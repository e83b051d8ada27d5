#!/usr/bin/python3
"""Makes tests/data/dis/euler_reference.txt: the DIS orientation (psi, theta, phi: the 3-2-1
Euler angles from the Earth-fixed axes to the body axes) of bodies set by heading, pitch and
roll in the local north-east-down frame at chosen places, with python3-scipy's Rotation.

  /usr/bin/python3 tools/make_dis_euler_reference.py

Each line: latitude longitude heading pitch roll (degrees), then psi theta phi (radians) and
the body's x, y and z axes in Earth-fixed coordinates (nine numbers, axis by axis)."""
import math
import os

import numpy as np
from scipy.spatial.transform import Rotation

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "dis", "euler_reference.txt")

CASES = [
    (0.0, 0.0, 90.0, 0.0, 0.0),
    (38.9, -77.0, 45.0, 5.0, -10.0),
    (-33.9, 151.2, 270.0, -20.0, 30.0),
    (64.8, -147.7, 135.0, 60.0, 170.0),
    (0.5, 179.5, 359.0, -85.0, 0.0),
    (-89.0, 10.0, 10.0, 0.0, 45.0),
]


def ned(lat, lon):
    la, lo = math.radians(lat), math.radians(lon)
    n = [-math.sin(la) * math.cos(lo), -math.sin(la) * math.sin(lo), math.cos(la)]
    e = [-math.sin(lo), math.cos(lo), 0.0]
    d = [-math.cos(la) * math.cos(lo), -math.cos(la) * math.sin(lo), -math.sin(la)]
    return np.array([n, e, d]).T  # columns: north, east, down in Earth-fixed axes


def main():
    with open(OUT, "w") as f:
        f.write("# DIS orientations from heading, pitch and roll: tools/make_dis_euler_reference.py (scipy)\n")
        for lat, lon, h, p, r in CASES:
            body_in_ned = Rotation.from_euler("ZYX", [h, p, r], degrees=True).as_matrix()
            axes = ned(lat, lon) @ body_in_ned  # columns: body axes in Earth-fixed axes
            psi, theta, phi = Rotation.from_matrix(axes).as_euler("ZYX")
            vals = [lat, lon, h, p, r, psi, theta, phi] + list(axes[:, 0]) + list(axes[:, 1]) + list(axes[:, 2])
            f.write(" ".join("%.17g" % v for v in vals) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
