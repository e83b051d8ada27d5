#!/usr/bin/python3
"""Generates the reference table of the remote date conversions from ERFA (Debian python3-erfa).

Run once from the repository root: tools/make_convertdate_reference.py
Writes tests/data/remote/convertdate.txt: one UTC instant per line, as
  UTCG|EPOCHSEC|JULDATE|JUL4|JULUTC|YYYYDDD|GMT|YYYYMMDD|YYDDD
with epoch seconds counted in TAI (leap seconds included) from 1 Jan 2000 00:00:00 UTC, the
scenario epoch the test sets. Seconds are whole hundredths so that the texts are exact.
Instants are from 1972 on (before it UTC drifted against TAI, which the dates here do not
model), and none falls in the last two seconds of a day that ends with a leap second: the
date texts have no 23:59:60, so 23:59:59 there names two seconds.
"""
import random
import warnings

import erfa

warnings.simplefilter("ignore")
random.seed(20261216)
OUT = "tests/data/remote/convertdate.txt"
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
EPOCH = (2000, 1, 1, 0, 0, 0.0)


def tai(y, mo, d, h, mi, s):
    u1, u2 = erfa.dtf2d("UTC", y, mo, d, h, mi, s)
    return erfa.utctai(u1, u2)


def doy(y, mo, d):
    a, b = erfa.cal2jd(y, mo, d)
    c, e = erfa.cal2jd(y, 1, 1)
    return int(round((a + b) - (c + e))) + 1


def leap_day(y, mo, d):
    a, b = erfa.cal2jd(y, mo, d)
    n = erfa.jd2cal(a + b + 1, 0.0)
    return erfa.dat(n[0], n[1], n[2], 0.0) != erfa.dat(y, mo, d, 0.0)


def row(y, mo, d, h, mi, cs):
    s = cs / 100.0
    if y < 1972 or (leap_day(y, mo, d) and h * 3600 + mi * 60 + s >= 86398):
        return None
    t1, t2 = tai(y, mo, d, h, mi, s)
    e1, e2 = tai(*EPOCH)
    ep = ((t1 - e1) + (t2 - e2)) * 86400.0
    a, b = erfa.cal2jd(y, mo, d)
    jd = a + b + (h * 3600 + mi * 60 + s) / 86400.0
    n = doy(y, mo, d)
    utcg = "%d %s %4d %02d:%02d:%05.2f" % (d, MONTHS[mo - 1], y, h, mi, s)
    jul4 = "%03d/%04d %02d:%02d:%07.4f" % (n, y, h, mi, s)
    julutc = "%03d/%02d %02d:%02d:%07.4f" % (n, y % 100, h, mi, s)
    yyyyddd = "%04d%03d.%02d%02d%02d" % (y, n, h, mi, int(s))
    sod = h * 3600 + mi * 60 + round(s)
    gmt = "%03d/%05d %04d" % (n, sod, y) if sod < 86400 else None
    yyyymmdd = "%d%02d%010.7f" % (y, mo, d + h / 24.0 + mi / 1440.0 + s / 86400.0)
    yyddd = "%02d%014.10f" % (y % 100, n + h / 24.0 + mi / 1440.0 + s / 86400.0)
    if gmt is None:
        return None
    return "|".join([utcg, "%.6f" % ep, "%.10f" % jd, jul4, julutc, yyyyddd, gmt, yyyymmdd, yyddd])


def main():
    fixed = [(2000, 1, 1, 0, 0, 0), (2000, 1, 1, 12, 0, 0), (2007, 7, 1, 12, 0, 0),
             (1999, 12, 31, 23, 59, 5999), (2005, 12, 31, 23, 59, 5900), (2006, 1, 1, 0, 0, 0),
             (2008, 12, 31, 12, 0, 0), (2008, 12, 31, 23, 59, 5799), (2009, 1, 1, 0, 0, 100), (2012, 7, 1, 0, 0, 0),
             (2016, 12, 31, 0, 0, 0), (2017, 1, 1, 0, 0, 0), (1972, 1, 1, 0, 0, 0),
             (2049, 12, 31, 23, 59, 5000), (2024, 2, 29, 6, 30, 1525),
             (1980, 1, 6, 0, 0, 0)]
    rows = [r for r in (row(*f) for f in fixed) if r]
    while len(rows) < 60:
        y = random.randint(1972, 2049)
        mo = random.randint(1, 12)
        d = random.randint(1, 28)
        r = row(y, mo, d, random.randint(0, 23), random.randint(0, 59), random.randint(0, 5999))
        if r:
            rows.append(r)
    with open(OUT, "w") as f:
        f.write("# ERFA dtf2d/utctai/cal2jd: UTCG|EPOCHSEC from 1 Jan 2000 (TAI)|JULDATE|JUL4|JULUTC|"
                "YYYYDDD|GMT|YYYYMMDD|YYDDD\n")
        f.write("\n".join(r for r in rows if r) + "\n")


if __name__ == "__main__":
    main()
