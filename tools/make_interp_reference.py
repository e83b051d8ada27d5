#!/usr/bin/python3
"""Reference values of ephemeris interpolation (run once; output checked in).

interp_reference.txt: a table of 40 uneven samples of a smooth three-component curve, then
queries whose values come from scipy's BarycentricInterpolator through the window of
order + 1 samples that the interpolator picks (start i - order/2, kept inside the table).
  sample t x y z            (40 lines)
  query order t x y z
"""
import math
import numpy as np
from scipy.interpolate import BarycentricInterpolator

ts = np.cumsum([0.0] + [55.0 + 10.0 * math.sin(k) for k in range(39)])
xs = np.array([[7e6 * math.cos(t / 900.0), 7e6 * math.sin(t / 900.0), 1e5 * math.sin(t / 300.0)]
               for t in ts])
with open("tests/data/astro/interp_reference.txt", "w") as out:
    out.write("# sample t x y z / query order t x y z; tools/make_interp_reference.py\n")
    for t, x in zip(ts, xs):
        out.write("sample %.17g %.17g %.17g %.17g\n" % (t, *x))
    for order in (1, 3, 5, 7):
        for q in np.linspace(ts[0] + 1.0, ts[-1] - 1.0, 23):
            i = int(np.searchsorted(ts, q, side="right")) - 1
            s = max(0, i - order // 2)
            if s + order > len(ts) - 1:
                s = len(ts) - order - 1
            v = BarycentricInterpolator(ts[s:s + order + 1], xs[s:s + order + 1])(q)
            out.write("query %d %.17g %.17g %.17g %.17g\n" % (order, q, *v))
