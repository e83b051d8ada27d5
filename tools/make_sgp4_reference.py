#!/usr/bin/python3
"""SGP4 states of element sets of every orbit class, made once with Debian's python3-sgp4
(WGS-72, opsmode 'i'): tests/data/astro/sgp4/classes_reference.txt.

The element sets are written here as two-line text; the states come from that text as the
package reads it, as a user's would. Each set is run from
-3 to +10 days at a 180-minute step, in order, as the program's grid runs.

File: a block per set:
  SET <name>
  <line 1>
  <line 2>
  then one row per grid time: minutes, error code (0 good), x y z (km), vx vy vz (km/s)
  (the numbers are 0 where the code is not 0).

Run: /usr/bin/python3 tools/make_sgp4_reference.py
"""
import math
import os

import datetime

from sgp4.api import WGS72, Satrec

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "astro",
                   "sgp4", "classes_reference.txt")


def checksum(line):
    return sum(int(c) if c.isdigit() else 1 if c == "-" else 0 for c in line) % 10


def exp_field(x):
    """ +NNNNN-N: a mantissa of five digits after an implied point, and an exponent."""
    if x == 0.0:
        return " 00000-0"
    e = math.floor(math.log10(abs(x))) + 1
    m = round(abs(x) / 10.0 ** e * 1e5)
    if m >= 100000:
        m //= 10
        e += 1
    return "%s%05d%+d" % ("-" if x < 0 else " ", m, e)


def tle(num, ep, n, e, i, node, argp, m, bstar, ndot):
    y, mo, d, h = ep
    doy = (datetime.date(y, mo, d) - datetime.date(y, 1, 1)).days + 1 + h / 24.0
    nd = ("%.8f" % ndot).replace("0.", ".", 1)
    nd = (" " + nd) if ndot >= 0 else nd.replace("-.", "-.")
    l1 = "1 %05dU 00001A   %02d%012.8f %s  00000-0 %s 0  999" % (num, y % 100, doy, nd.rjust(10),
                                                             exp_field(bstar))
    l2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f%5d" % (num, i, node, round(e * 1e7), argp, m,
                                                           n, 100)
    return l1 + str(checksum(l1)), l2 + str(checksum(l2))


# name, epoch (y, m, d, h), n (rev/day), e, i, node, argp, M (deg), B*, the first
# derivative field of line 1 (rev/day^2)
SETS = [
    ("leo", (2024, 3, 14, 7.25), 15.50, 0.0005, 51.64, 123.4, 87.0, 273.1, 3.2e-5, 1.0e-5),
    ("leo-1957", (1957, 10, 5, 3.5), 14.90, 0.052, 65.1, 330.0, 58.0, 10.0, 2.1e-4, 1.0e-4),
    ("eccentric", (1985, 7, 2, 12.0), 11.20, 0.21, 33.0, 40.0, 190.0, 5.0, 1.1e-4, 0.0),
    ("heavy-drag", (2012, 5, 20, 18.0), 16.05, 0.0012, 81.2, 200.0, 20.0, 340.0, 4.0e-3, 5.0e-3),
    ("heavy-drag-circular", (1999, 11, 30, 6.0), 16.25, 0.0001, 97.4, 15.0, 45.0, 300.0, 2.5e-3,
     2.0e-3),
    ("i-zero", (2005, 2, 11, 9.0), 14.20, 0.0011, 0.0, 77.0, 12.0, 99.0, 2.0e-5, 0.0),
    ("i-180", (1975, 8, 19, 21.0), 14.60, 0.0021, 180.0, 310.0, 140.0, 30.0, 3.0e-5, 0.0),
    ("e-zero", (1998, 4, 1, 0.5), 14.70, 0.0, 72.0, 250.0, 0.0, 180.0, 5.0e-5, 0.0),
    ("leo-2056", (2056, 6, 8, 13.0), 15.20, 0.0016, 43.0, 5.0, 300.0, 60.0, 8.0e-5, 0.0),
    ("molniya", (1995, 9, 9, 2.0), 2.00563, 0.72, 63.4, 285.0, 270.0, 12.0, 1.0e-4, 0.0),
    ("gps", (2033, 1, 17, 16.0), 2.00561, 0.012, 55.1, 102.0, 30.0, 330.0, 0.0, 0.0),
    ("gto", (2030, 4, 23, 4.0), 2.26, 0.731, 27.0, 160.0, 178.0, 0.5, 2.0e-4, 0.0),
    ("geo", (2020, 12, 3, 8.0), 1.00272, 0.0002, 0.05, 90.0, 200.0, 180.0, 0.0, 0.0),
    ("geo-i-zero", (2041, 7, 7, 7.0), 1.00271, 0.0003, 0.0, 0.0, 10.0, 220.0, 0.0, 0.0),
    ("geo-e-zero", (2016, 3, 3, 3.0), 1.00273, 0.0, 0.1, 270.0, 0.0, 40.0, 0.0, 0.0),
    ("geo-i-180", (1990, 10, 10, 10.0), 1.00270, 0.0004, 180.0, 20.0, 90.0, 100.0, 0.0, 0.0),
    ("geo-5deg-node-100", (2008, 8, 8, 8.0), 1.00270, 0.0005, 5.0, 100.0, 250.0, 10.0, 0.0, 0.0),
    ("geo-5deg-node-179.95", (2008, 8, 8, 8.0), 1.00270, 0.0005, 5.0, 179.95, 250.0, 10.0, 0.0,
     0.0),
    ("geo-3deg-node-250", (1979, 1, 15, 15.0), 1.00265, 0.0008, 3.0, 250.0, 60.0, 300.0, 0.0,
     0.0),
    ("geo-2deg-node-330", (2045, 2, 2, 2.0), 1.00275, 0.0010, 2.0, 330.0, 160.0, 70.0, 0.0, 0.0),
    ("24h-eccentric", (1988, 5, 5, 5.0), 1.00300, 0.15, 12.0, 60.0, 300.0, 0.0, 0.0, 0.0),
    ("deep-8h", (2002, 12, 12, 12.0), 3.10, 0.35, 20.0, 45.0, 100.0, 200.0, 5.0e-5, 0.0),
]


def main():
    minutes = [-3 * 1440.0 + 180.0 * k for k in range(int(13 * 1440 / 180) + 1)]
    with open(OUT, "w") as f:
        f.write("# Made by tools/make_sgp4_reference.py with python3-sgp4 (WGS-72, opsmode i).\n")
        f.write("# minutes error x y z (km) vx vy vz (km/s)\n")
        for k, (name, ep, n, e, i, node, argp, m, bstar, ndot) in enumerate(SETS):
            l1, l2 = tle(90000 + k, ep, n, e, i, node, argp, m, bstar, ndot)
            assert len(l1) == 69 and len(l2) == 69, (l1, l2)
            t = Satrec.twoline2rv(l1, l2, WGS72)
            f.write("SET %s\n%s\n%s\n" % (name, l1, l2))
            for tm in minutes:
                err, r, v = t.sgp4_tsince(tm)
                if err:
                    r = v = (0.0, 0.0, 0.0)
                f.write("%.1f %d %.9f %.9f %.9f %.12f %.12f %.12f\n" % ((tm, err) + tuple(r) + tuple(v)))
    print("wrote", OUT)


if __name__ == "__main__":
    main()
