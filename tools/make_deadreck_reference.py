#!/usr/bin/python3
"""Reference states of body-axis dead reckoning (run once; output checked in).

deadreck_reference.txt: the track of a body whose velocity V and acceleration A are held
in body axes while the body turns at the constant body rate w, starting from the Euler
angles (psi, theta, phi, sequence z-y-x, world to body). The body-to-world rotation C obeys
dC/dt = C [w]x and the position dP/dt = C (V + A t); both are integrated with scipy's
DOP853 from the attitude that scipy's Rotation builds from the Euler angles.
  code dt px py pz vx vy vz ax ay az wx wy wz psi theta phi  x y z  vx vy vz
The velocity is C(dt) (V + A dt) for the rotating codes (7, 8) and C(0) (V + A dt) for the
fixed ones (6, 9); for 6 and 7 the acceleration is zero.
"""
import numpy as np
from scipy.integrate import solve_ivp
from scipy.spatial.transform import Rotation

CASES = [
    # code, dt, P0, V, A, w, euler
    (6, 7.5, [1000.0, -2000.0, 50.0], [120.0, 3.0, -1.0], [0, 0, 0], [0, 0, 0], [0.3, -0.2, 0.1]),
    (7, 3.0, [0.0, 0.0, 0.0], [100.0, 0.0, 0.0], [0, 0, 0], [0.0, 0.0, 0.2], [0.0, 0.0, 0.0]),
    (7, 12.0, [6.4e6, 1.0e5, -3.0e4], [250.0, -4.0, 12.0], [0, 0, 0], [0.01, -0.03, 0.08],
     [1.1, 0.4, -0.7]),
    (8, 5.0, [-1.2e6, 5.5e6, 2.0e6], [300.0, 10.0, -5.0], [2.0, -0.5, 0.3], [0.05, 0.02, -0.1],
     [-2.0, 0.25, 0.9]),
    (8, 20.0, [100.0, 200.0, 300.0], [50.0, 0.0, 0.0], [0.0, 1.5, 0.0], [0.0, 0.0, 0.15],
     [0.5, 0.0, 0.0]),
    (9, 9.0, [10.0, 20.0, 30.0], [80.0, 5.0, 2.0], [1.0, -2.0, 0.5], [0, 0, 0], [0.2, 0.6, -1.3]),
]


def skew(w):
    return np.array([[0, -w[2], w[1]], [w[2], 0, -w[0]], [-w[1], w[0], 0]])


def run(code, dt, p0, v, a, w, euler):
    v, a, w = np.array(v, float), np.array(a, float), np.array(w, float)
    c0 = Rotation.from_euler('ZYX', euler).as_matrix()  # body to world
    rotating = code in (7, 8)
    W = skew(w) if rotating else np.zeros((3, 3))

    def rhs(t, y):
        C = y[3:].reshape(3, 3)
        return np.concatenate([C @ (v + a * t), (C @ W).ravel()])

    y0 = np.concatenate([np.array(p0, float), c0.ravel()])
    sol = solve_ivp(rhs, (0.0, dt), y0, method='DOP853', rtol=1e-13, atol=1e-9)
    y = sol.y[:, -1]
    C = y[3:].reshape(3, 3)
    vel = C @ (v + a * dt)
    return y[:3], vel


def main():
    with open('tests/data/astro/deadreck_reference.txt', 'w') as f:
        f.write('# code dt P0 V A w euler -> position velocity (tools/make_deadreck_reference.py)\n')
        for code, dt, p0, v, a, w, e in CASES:
            pos, vel = run(code, dt, p0, v, a, w, e)
            vals = [dt] + list(p0) + list(v) + list(a) + list(w) + list(e) + list(pos) + list(vel)
            f.write('%d ' % code + ' '.join('%.17g' % x for x in vals) + '\n')


if __name__ == '__main__':
    main()
