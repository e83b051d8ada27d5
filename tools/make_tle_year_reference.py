#!/usr/bin/python3
"""Two-digit element-set years read by Debian's python3-sgp4 (twoline2rv: 57-99 are
1957-1999, 00-56 2000-2056), once, into tests/data/astro/sgp4/two_digit_years.txt:
  <epoch field> <UTC Julian date, whole> <fraction> <days since 1950 Jan 0.0> <year>
(the year of that Julian date by ERFA's jd2cal)
for each epoch field below, put into one near-Earth line 1.

Run: /usr/bin/python3 tools/make_tle_year_reference.py
"""
import os

import erfa
from sgp4.api import WGS72, Satrec

L1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927"
L2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"
FIELDS = ["00001.00000000", "49001.00000000", "50001.00000000", "56001.50000000",
          "56366.25000000", "57001.00000000", "57275.00000000", "99365.75000000"]

out = ["# made by tools/make_tle_year_reference.py from python3-sgp4 twoline2rv"]
for f in FIELDS:
    l1 = L1[:18] + f + L1[32:]
    s = Satrec.twoline2rv(l1, L2, WGS72)
    jd = s.jdsatepoch + s.jdsatepochF
    year = erfa.jd2cal(s.jdsatepoch, s.jdsatepochF)[0]
    out.append("%s %.1f %.10f %.10f %d" % (f, s.jdsatepoch, s.jdsatepochF, jd - 2433281.5, year))
path = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "astro", "sgp4",
                    "two_digit_years.txt")
with open(path, "w") as fh:
    fh.write("\n".join(out) + "\n")
print("wrote", path)
