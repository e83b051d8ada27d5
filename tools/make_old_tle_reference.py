#!/usr/bin/env python3
"""The epochs of the shipped element sets as python3-sgp4 reads them, for the out-of-date
element-set report: one line a set, its catalogue number and its epoch as a Julian date (UTC).

    python3 tools/make_old_tle_reference.py > tests/data/reports/old_tle_epochs.txt
"""
import os
import sys

from sgp4.api import Satrec

here = os.path.dirname(os.path.abspath(__file__))
tce = os.path.join(here, "..", "data", "PyxData", "Databases", "Satellite", "pyxAllTLE.tce")
lines = [l.rstrip("\r\n") for l in open(tce) if l.strip()]
print("# catalogue number, epoch (Julian date, UTC) of each set of pyxAllTLE.tce, by python3-sgp4")
for i in range(0, len(lines) - 1):
    if lines[i].startswith("1 ") and lines[i + 1].startswith("2 "):
        sat = Satrec.twoline2rv(lines[i], lines[i + 1])
        print("%s %.9f" % (lines[i][2:7], sat.jdsatepoch + sat.jdsatepochF))
