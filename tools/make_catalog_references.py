#!/usr/bin/python3
"""Reference tables of the catalogue database tests, made once and checked in.

    /usr/bin/python3 tools/make_catalog_references.py

- tests/data/catalog/sites.aft: a facility site file (geocentric X, Y, Z in metres and the
  visibility limits), and sites_geodetic.txt: the geodetic latitude, longitude (degrees)
  and height (m) of each X, Y, Z on WGS84 by GeographicLib's CartConvert -r
  (Debian geographiclib-tools).
- tests/data/catalog/star_angles.txt: packed right ascension and declination texts of a
  star catalogue record and their values in radians by ERFA's tf2a and af2a
  (Debian python3-erfa), blanks read as zeros.
"""
import os
import subprocess

import erfa

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "catalog")

# id, astro lat (1e-5 deg), astro lon (1e-4 deg), X, Y, Z, class, code, name, word,
# max range, el1, el2, az1, az2, step, ivpf, imaxrf, min range
SITES = [
    (101, 3510000, 2400000, -2353621, -4641341, 3677052, "U", "GLD1", "GOLDSTONE DEEP SPACE", "X21",
     40000.0, 5.0, 90.0, 350.0, 10.0, 60.0, 1, 2, 100.0),
    (102, 3510000, 2400000, -2354890, -4646840, 3669380, "U", "GLD2", "GOLDSTONE DEEP SPACE", "X21",
     40000.0, 0.0, 0.0, 0.0, 0.0, 60.0, 1, 2, 0.0),
    (103, -3540000, 1489000, -4460894, 2682361, -3674748, "C", "CAN", "CANBERRA", "Y32",
     38000.0, 10.0, 0.0, 20.0, 200.0, 30.0, 3, 4, 0.0),
    (104, 4040000, -410000, 4849092, -360180, 4115109, "C", "MAD", "MADRID", "Z10",
     0.0, 0.0, 85.0, 0.0, 120.0, 10.0, 0, 0, 5.0),
    (105, 9000000, 0, 0, 0, 6356752, "S", "NP", "NORTH POLE", "P00",
     1000.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0, 0, 0.0),
    (106, 0, 1800000, -6378137, 0, 0, "S", "EQ", "EQUATOR DATELINE", "E01",
     1000.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0, 0, 0.0),
    (107, -4500000, 1700000, -4302144, 1314877, -4488055, "S", "HI", "HIGH SOUTH", "H00",
     1000.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0, 0, 0.0),
]


def sites():
    lines = []
    for s in SITES:
        (fid, la, lo, x, y, z, cl, code, name, word, rmax, e1, e2, a1, a2, step, ivpf, imax, rmin) = s
        lines.append("%d %d %d %d %d %d %s %-4s%-21s%s %.1f %.1f %.1f %.1f %.1f %.1f %d %d %.1f\n" %
                     (fid, la, lo, x, y, z, cl, code, name, word, rmax, e1, e2, a1, a2, step, ivpf, imax, rmin))
    with open(os.path.join(OUT, "sites.aft"), "w") as f:
        f.write("".join(lines))
    inp = "".join("%d %d %d\n" % (s[3], s[4], s[5]) for s in SITES)
    got = subprocess.run(["CartConvert", "-r", "-p", "10"], input=inp, capture_output=True, text=True,
                         check=True).stdout.split("\n")
    with open(os.path.join(OUT, "sites_geodetic.txt"), "w") as f:
        f.write("# X Y Z (m) -> geodetic latitude longitude (deg) height (m), CartConvert -r -p 10 (WGS84)\n")
        for s, g in zip(SITES, got):
            f.write("%d %d %d %s\n" % (s[3], s[4], s[5], g.strip()))


# packed RA (2 hours, 2 minutes, 6 seconds), packed Dec (3 sign and degrees, 2, 6)
STARS = [
    ("064509.750", "-164258.020"),
    ("143755.020", "+191023.460"),
    (" 1 2 3.5  ", "- 1 2 3.5  "),
    ("235959.999", "-895959.999"),
    ("000000.000", "+000000.000"),
    ("120000.000", " 89 0 0.0  "),
    ("05 0 7.1 ", "-08 0 5.0"),
]


def zeroed(text, first, keep):
    joined = text[:first] + ":" + text[first:first + 2] + ":" + text[first + 2:first + 8]
    return "".join("0" if (c == " " and i < keep) else c for i, c in enumerate(joined))


def stars():
    with open(os.path.join(OUT, "star_angles.txt"), "w") as f:
        f.write("# packed RA | packed Dec | RA (rad, erfa.tf2a) | Dec (rad, erfa.af2a)\n")
        for ra, dec in STARS:
            ra = ra[:10]
            dec = dec[:11]
            r = zeroed(ra, 2, 11).split(":")
            d = zeroed(dec, 3, 12).split(":")
            rad_ra = erfa.tf2a("+", int(r[0]), int(r[1]), float(r[2]))
            sign = "-" if d[0].strip().startswith("-") else "+"
            rad_dec = erfa.af2a(sign, abs(int(d[0])), int(d[1]), float(d[2]))
            f.write("%s|%s|%.15e|%.15e\n" % (ra, dec, rad_ra, rad_dec))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    sites()
    stars()
