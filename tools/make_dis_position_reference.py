#!/usr/bin/python3
"""Where a received entity is some time after its last Entity State (run once; output checked in).

    /usr/bin/python3 tools/make_dis_position_reference.py

One state report in Earth-fixed axes (position, velocity, acceleration, body rate and Euler
angles) extrapolated by each of the nine dead-reckoning algorithms 0.5 s and 2 s after it:
1 holds the position; 2 and 3 move it with the velocity; 4 and 5 with the velocity and the
acceleration; 6 to 9 hold velocity (and for 8 and 9 acceleration) in body axes while the body
keeps its attitude (6, 9) or turns at its body rate (7, 8), integrated with scipy's DOP853
(tools/make_deadreck_reference.py). Writes tests/data/dis/position_reference.txt:
  code dt  x y z  vx vy vz   (metres, metres per second, Earth-fixed)
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_deadreck_reference import run  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
P0 = [4510731.0, 4510731.0, 1.0e5]
V = [120.0, -35.0, 8.0]
A = [1.5, 0.4, -0.8]
W = [0.02, -0.05, 0.12]
EULER = [0.7, -0.3, 0.2]


def state(code, dt):
    p0, v, a = np.array(P0), np.array(V), np.array(A)
    if code == 1:
        return p0, np.zeros(3)
    if code in (2, 3):
        return p0 + v * dt, v
    if code in (4, 5):
        return p0 + v * dt + 0.5 * a * dt * dt, v + a * dt
    accel = A if code in (8, 9) else [0.0, 0.0, 0.0]
    return run(code, dt, P0, V, accel, W, EULER)


def main():
    with open(os.path.join(ROOT, "tests", "data", "dis", "position_reference.txt"), "w") as f:
        f.write("# P0 %s V %s A %s w %s euler %s\n" % (P0, V, A, W, EULER))
        f.write("# code dt -> Earth-fixed position and velocity (tools/make_dis_position_reference.py)\n")
        for code in range(1, 10):
            for dt in (0.5, 2.0):
                p, v = state(code, dt)
                f.write("%d %g " % (code, dt) + " ".join("%.6f" % x for x in list(p) + list(v)) + "\n")


if __name__ == "__main__":
    main()
