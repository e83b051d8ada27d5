#!/usr/bin/python3
"""Radar cross-section table reference, from python3-scipy and python3-numpy.

Writes:
  tests/data/radar/grid.rcs        a two-dimensional RCS file on uneven rho and theta axes
                                   (degrees), its data lines in shuffled order;
  tests/data/radar/grid_ref.txt    query points (rho, theta in radians) with the table value
                                   from scipy.interpolate.RegularGridInterpolator (linear),
                                   queries beyond the axes limited to the axis ends first;
  tests/data/radar/curve.rcs       a symmetric file (a curve over rho), lines descending;
  tests/data/radar/curve_ref.txt   rho queries with numpy.interp's value (which clamps).

Run: /usr/bin/python3 tools/make_rcs_reference.py  (from the repository root)
"""
import math

import numpy as np
from scipy.interpolate import RegularGridInterpolator

rng = np.random.default_rng(20261216)
OUT = "tests/data/radar/"

rho_deg = np.array([0.0, 7.5, 20.0, 45.0, 90.0, 110.0, 150.0, 180.0])
theta_deg = np.array([-180.0, -120.0, -45.0, 0.0, 10.0, 60.0, 135.0, 180.0])
values = rng.uniform(-30.0, 25.0, size=(rho_deg.size, theta_deg.size))

lines = [(r, t, values[i, j]) for i, r in enumerate(rho_deg) for j, t in enumerate(theta_deg)]
order = rng.permutation(len(lines))
with open(OUT + "grid.rcs", "w") as f:
    f.write("pyx.v.4.0\n\nBEGIN RCS\n# a grid over both aspect angles\n")
    f.write("    RhoAxis       RhoFromX\n    IsSymmetric   False\n")
    f.write("    RhoPoints     %d\n    ThetaPoints   %d\n    RCSData\n" % (rho_deg.size, theta_deg.size))
    for k in order:
        r, t, v = lines[k]
        f.write("%.17g %.17g %.17g\n" % (r, t, v))
    f.write("END RCS\n")

rho = np.radians(rho_deg)
theta = np.radians(theta_deg)
interp = RegularGridInterpolator((rho, theta), values, method="linear")
q = np.column_stack([rng.uniform(-0.3, math.pi + 0.3, 200), rng.uniform(-math.pi - 0.3, math.pi + 0.3, 200)])
# grid points themselves and the corners beyond the table
extra = [(rho[i], theta[j]) for i in (0, 3, 7) for j in (0, 4, 7)]
extra += [(-1.0, -4.0), (4.0, 4.0), (-1.0, 4.0), (4.0, -4.0)]
q = np.vstack([q, np.array(extra)])
clamped = np.column_stack([np.clip(q[:, 0], rho[0], rho[-1]), np.clip(q[:, 1], theta[0], theta[-1])])
ref = interp(clamped)
with open(OUT + "grid_ref.txt", "w") as f:
    f.write("# rho theta (rad) value (dBsm): scipy RegularGridInterpolator on grid.rcs, queries clamped\n")
    for (a, b), v in zip(q, ref):
        f.write("%.17g %.17g %.17g\n" % (a, b, v))

curve_rho = np.array([0.0, 15.0, 30.0, 60.0, 100.0, 140.0, 180.0])
curve_val = rng.uniform(-20.0, 10.0, size=curve_rho.size)
with open(OUT + "curve.rcs", "w") as f:
    f.write("pyx.v.4.0\nBEGIN RCS\n    RhoAxis RhoFromZ\n    IsSymmetric True\n")
    f.write("    RhoPoints %d\n    RCSData\n" % curve_rho.size)
    for r, v in reversed(list(zip(curve_rho, curve_val))):  # descending: read in rho order
        f.write("%.17g %.17g\n" % (r, v))
    f.write("END RCS\n")
cq = np.concatenate([rng.uniform(-0.2, math.pi + 0.2, 50), np.radians(curve_rho)])
cref = np.interp(cq, np.radians(curve_rho), curve_val)
with open(OUT + "curve_ref.txt", "w") as f:
    f.write("# rho (rad) value (dBsm): numpy.interp on curve.rcs\n")
    for a, v in zip(cq, cref):
        f.write("%.17g %.17g\n" % (a, v))
