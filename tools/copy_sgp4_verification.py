#!/usr/bin/python3
"""Copies the 2006 revised SGP4 verification set (element sets with their start, stop and
step, and the reference states) from Debian's python3-sgp4 into tests/data/astro/sgp4.

Run once: /usr/bin/python3 tools/copy_sgp4_verification.py
The tests read the copies; they never need the package."""
import os
import shutil
import sys

import sgp4

src = os.path.dirname(sgp4.__file__)
dst = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "astro",
                   "sgp4")
os.makedirs(dst, exist_ok=True)
for name in ("SGP4-VER.TLE", "tcppver.out"):
    path = os.path.join(src, name)
    if not os.path.isfile(path):
        sys.exit(f"error: {path} is missing; install python3-sgp4")
    shutil.copyfile(path, os.path.join(dst, name))
    print("copied", path)
