#!/usr/bin/python3
"""Body axes of the vehicle attitude laws, built from their definitions with numpy and
scipy's Rotation, for the attitude tests. Written once to
tests/data/attitude/laws.txt; the tests read the table and never need Python.

The Earth's fixed-to-inertial rotation is ERFA's R3(gmst82 + eqeq94) N P (UT1 = UTC, no
polar motion), the Sun's geocentric position (light time and the observer's motion applied) and velocity come from ERFA's epv00, and the
Earth is the WGS 84 ellipsoid. Times are seconds from the scenario epoch 1 Jul 2007 12:00 UTC.

Lines:
  state <id> <t> <rf x y z> <vf x y z>      fixed-frame state handed to the attitude
  axes <id> <law> <variant> <9 numbers>     rows: body x, y, z in inertial axes
  euler <a> <b> <c> <q1 q2 q3 q4>           qx(a) (x) qy(b) (x) qz(c), scipy's extrinsic xyz
Law parameters: azimuth 30 deg; spin 2 rpm, offset 10 deg, epoch 0, pitch 20 deg, roll -15
deg; fixed yaw 40, pitch 20, roll -15 deg; dead reckoning: Euler 321 angles (psi, theta,
phi) = (25, -10, 5) deg, static. Variant 1 of laws 11 and 12: QRV_MAX_ATT set.
"""
import math
import os

import erfa
import numpy as np
from scipy.spatial.transform import Rotation

MU = 3.986004418e14
OMEGA = 7.292115146706979e-5
A_WGS, F_WGS = 6378137.0, 1.0 / 298.257223563
B_WGS = A_WGS * (1 - F_WGS)
D = math.pi / 180
AZ = 30 * D
SPIN_RATE, SPIN_OFFSET, SPIN_PITCH, SPIN_ROLL = 2 * 2 * math.pi / 60, 10 * D, 20 * D, -15 * D
YAW, PITCH, ROLL = 40 * D, 20 * D, -15 * D
DR_ANGLES = (25 * D, -10 * D, 5 * D)
UTC0 = (2007, 7, 1, 12, 0, 0.0)


def unit(v):
    return v / np.linalg.norm(v)


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def inertial_to_fixed(t):
    u1, u2 = erfa.dtf2d("UTC", *UTC0)
    u2 += t / 86400.0
    a1, a2 = erfa.utctai(u1, u2)
    t1, t2 = erfa.taitt(a1, a2)
    P = erfa.pmat76(t1, t2)
    dpsi, deps = erfa.nut80(t1, t2)
    N = erfa.numat(erfa.obl80(t1, t2), dpsi, deps)
    gst = erfa.gmst82(u1, u2) + erfa.eqeq94(t1, t2)
    return rot_z(gst) @ N @ P, (t1, t2)


def sun(tt):
    """The Sun seen from the Earth's centre: the Sun's barycentric position at t - LT less the
    Earth's at t, plus the Earth's velocity times LT (ICRS axes, m and m/s)."""
    au, day, c = 1.495978707e11, 86400.0, 299792458.0

    def sun_bary(t1, t2):
        pvh, pvb = erfa.epv00(t1, t2)
        return (np.array(pvb[0]) - np.array(pvh[0])) * au, (np.array(pvb[1]) - np.array(pvh[1])) * au / day

    pvh, pvb = erfa.epv00(*tt)
    earth, earth_v = np.array(pvb[0]) * au, np.array(pvb[1]) * au / day
    lt = 0.0
    for _ in range(5):
        sp, sv = sun_bary(tt[0], tt[1] - lt / day)
        lt = np.linalg.norm(sp - earth) / c
    # as the system applies it: the Earth's velocity times the light time added back
    return sp - earth + earth_v * lt, sv - earth_v


def triad(A, a, B, b):
    """DCM with DCM @ A parallel to a and B turned into the plane of a and b on b's side."""
    A, a = unit(np.asarray(A, float)), unit(np.asarray(a, float))
    Bp = np.asarray(B, float) - np.dot(B, A) * A
    bp = np.asarray(b, float) - np.dot(b, a) * a
    Bp, bp = unit(Bp), unit(bp)
    T = np.column_stack([A, Bp, np.cross(A, Bp)])
    S = np.column_stack([a, bp, np.cross(a, bp)])
    return S @ T.T


def euler123_dcm(a, b, c):
    # A = R1(a) R2(b) R3(c) (frame rotations) is the transpose of scipy's extrinsic xyz
    return Rotation.from_euler("xyz", [a, b, c]).as_matrix().T


def limb(rf, s_i, Mfi):
    """Unit normal of the ellipsoid at the tangent point on the Sun's side, inertial."""
    sf = Mfi.T @ unit(s_i)
    w = np.cross(sf, rf)
    scale = np.array([A_WGS, A_WGS, B_WGS])
    p = rf / scale              # the ellipsoid becomes the unit sphere
    n = unit(w * scale)         # plane normals scale the other way
    # tangent points of the unit sphere from p within the plane through p normal to n
    pts = []
    d = np.dot(p, n)
    c = p - d * n              # circle of the sphere in that plane: centre (d n), radius rc
    centre = d * n
    rc = math.sqrt(1 - d * d)
    q = p - centre
    L = np.linalg.norm(q)
    e1 = q / L
    e2 = np.cross(n, e1)
    ca = rc / L
    sa = math.sqrt(1 - ca * ca)
    for sgn in (1, -1):
        pts.append((centre + rc * (ca * e1 + sgn * sa * e2)) * scale)
    best = max(pts, key=lambda x: np.dot(x - rf, sf))
    normal = unit(best / scale ** 2)
    return Mfi @ normal


def laws(t, rf, vf):
    Mif, tt = inertial_to_fixed(t)
    Mfi = Mif.T
    w = np.array([0, 0, OMEGA])
    ri = Mfi @ rf
    vi = Mfi @ (vf + np.cross(w, rf))
    S, Sd = sun(tt)
    s = S - ri
    e = np.cross(S, Sd)
    n = np.cross(ri, vi)
    c, sn = math.cos(AZ), math.sin(AZ)
    csn = [c, sn, 0]
    X, Z, NZ, NX = [1, 0, 0], [0, 0, 1], [0, 0, -1], [-1, 0, 0]
    th = t * SPIN_RATE + SPIN_OFFSET
    out = {}
    out[(0, 0)] = triad(Mfi @ rf, NZ, Mfi @ vf, csn)
    out[(1, 0)] = triad(ri, NZ, vi, csn)
    out[(2, 0)] = triad(ri, NZ, s, csn)
    out[(3, 0)] = euler123_dcm(YAW, PITCH, ROLL)
    base = euler123_dcm(0, PITCH, ROLL)
    zb = base[2]
    xb = unit(-ri - np.dot(-ri, zb) * zb)
    out[(4, 0)] = np.vstack([xb, np.cross(zb, xb), zb])
    b0 = euler123_dcm(0, SPIN_PITCH, SPIN_ROLL)
    out[(5, 0)] = np.vstack([math.cos(th) * b0[0] + math.sin(th) * b0[1],
                             -math.sin(th) * b0[0] + math.cos(th) * b0[1], b0[2]])
    out[(6, 0)] = triad(vi, X, ri, [0, sn, -c])
    out[(7, 0)] = triad(s, csn, ri, NZ)
    phi = -(th + math.pi / 2)
    out[(8, 0)] = triad(ri, NZ, n, [math.cos(phi), math.sin(phi), 0])
    out[(9, 0)] = triad(ri, NZ, n, csn)
    out[(10, 0)] = triad(Mfi @ vf, X, Mfi @ rf, [0, sn, c])
    out[(11, 0)] = triad(s, csn, e, Z)
    out[(11, 1)] = triad(s, [0, sn, -c], e, NX)
    out[(12, 0)] = triad(s, csn, Z, Z)
    out[(12, 1)] = triad(s, [0, sn, -c], Z, NX)
    out[(13, 0)] = triad(s, csn, limb(rf, s, Mfi), Z)
    out[(14, 0)] = triad(s, Z, e, [math.cos(-th), math.sin(-th), 0])
    dr = Rotation.from_euler("ZYX", DR_ANGLES).as_matrix().T
    out[(15, 0)] = dr @ Mif
    out[(16, 0)] = triad(s, csn, np.cross(np.cross(ri, vi), s), Z)
    return out


def states():
    """Inertial circular and elliptic orbits, turned into fixed-frame states."""
    rows = []
    defs = [(7000e3, 0.0, 51.6, 20.0, 40.0, 0.0), (7200e3, 0.1, 98.0, 200.0, 10.0, 3600.0),
            (42164e3, 0.0, 3.0, 75.0, 120.0, 50000.0), (6900e3, 0.02, 28.5, 310.0, 250.0, 86400.0)]
    for k, (a, ecc, inc, raan, u, t) in enumerate(defs):
        inc, raan, u = inc * D, raan * D, u * D
        p = a * (1 - ecc * ecc)
        r = p / (1 + ecc * math.cos(u))
        h = math.sqrt(MU * p)
        pos_pf = np.array([r * math.cos(u), r * math.sin(u), 0])
        vel_pf = np.array([-MU / h * math.sin(u), MU / h * (ecc + math.cos(u)), 0])
        R = Rotation.from_euler("ZXZ", [raan, inc, 0]).as_matrix()
        ri, vi = R @ pos_pf, R @ vel_pf
        Mif, _ = inertial_to_fixed(t)
        rf = Mif @ ri
        vf = Mif @ vi - np.cross([0, 0, OMEGA], rf)
        rows.append((k, t, rf, vf))
    return rows


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                        "attitude", "laws.txt")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = ["# generated by tools/make_attitude_reference.py (python3-erfa %s)" % erfa.__version__]
    for k, t, rf, vf in states():
        lines.append("state %d %.6f %s %s" % (k, t, " ".join("%.10f" % x for x in rf),
                                              " ".join("%.12f" % x for x in vf)))
        for (law, var), m in sorted(laws(t, rf, vf).items()):
            lines.append("axes %d %d %d %s" % (k, law, var, " ".join("%.15f" % x for x in m.ravel())))
    for a, b, c in [(0.3, -0.7, 1.1), (2.5, 0.4, -2.9), (-1.2, 1.5, 0.05)]:
        q = Rotation.from_euler("xyz", [a, b, c]).as_quat()
        lines.append("euler %.6f %.6f %.6f %s" % (a, b, c, " ".join("%.15f" % x for x in q)))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
