#!/usr/bin/python3
"""Generates the reference tables of the time tests from ERFA (Debian python3-erfa).

Run once from the repository root: tools/make_time_reference.py
Writes tests/data/time/cal_jd.txt and tests/data/time/utc_tai_tt.txt.
"""
import random
import warnings

import erfa

warnings.simplefilter("ignore")  # ERFA warns about "dubious" future years; the table holds.
random.seed(20261215)
OUT = "tests/data/time/"
EPOCH_JD = 2441317.5  # 1972-01-01 00:00 UTC, TAI-UTC 10 s


def cal_jd():
    rows = []
    years = list(range(-4799, -4790)) + [-1, 0, 1, 4, 99, 100, 400, 1582, 1600, 1700, 1800, 1899,
                                        1900, 1950, 1999, 2000, 2049, 2050, 2100, 2399, 2400,
                                        2799, 2800, 2801, 3000, 4000, 5000, 9999]
    years += [random.randint(-4799, 9999) for _ in range(120)]
    for y in years:
        for m, d in ((1, 1), (2, 28), (2, 29), (3, 1), (12, 31), (random.randint(1, 12), random.randint(1, 28))):
            try:
                djm0, djm = erfa.cal2jd(y, m, d)
            except Exception:
                continue  # Feb 29 of a common year
            rows.append("C %d %d %d %.1f" % (y, m, d, djm0 + djm))
    # Julian date to calendar: whole days plus a fraction.
    for _ in range(300):
        jd1 = float(random.randint(-68569, 5373484)) + 0.5
        frac = random.choice([0.0, 0.25, 0.5, random.random()])
        y, m, d, fd = erfa.jd2cal(jd1, frac)
        rows.append("J %.1f %.17g %d %d %d %.17g" % (jd1, frac, y, m, d, fd))
    with open(OUT + "cal_jd.txt", "w") as f:
        f.write("# ERFA cal2jd (C y m d jd) and jd2cal (J jd1 frac y m d dayfraction)\n")
        f.write("\n".join(rows) + "\n")


def utc_row(y, mo, d, h, mi, s, flag):
    u1, u2 = erfa.dtf2d("UTC", y, mo, d, h, mi, s)
    t1, t2 = erfa.utctai(u1, u2)
    tt1, tt2 = erfa.taitt(t1, t2)
    dat = erfa.dat(y, mo, d, 0.0)
    # Epoch seconds of the initial epoch: TAI seconds after 1972-01-01 00:00:10 TAI.
    ep = ((t1 - EPOCH_JD) + t2) * 86400.0 - 10.0
    return "%d %d %d %d %d %.3f %d %.1f %.6f %.1f %.12f" % (
        y, mo, d, h, mi, s, flag, dat, ep, tt1, tt2)


def utc_tai_tt():
    rows = []
    # Leap-second days: ERFA's table lists each step.
    steps = []
    for y in range(1972, 2018):
        for mo in (1, 7):
            if erfa.dat(y, mo, 1, 0.0) != erfa.dat(y - (mo == 1), 12 if mo == 1 else 6, 30 if mo == 7 else 31, 0.0):
                steps.append((y, mo))
    for y, mo in steps:
        py, pm = (y - 1, 12) if mo == 1 else (y, 6)
        pd = 31 if pm == 12 else 30
        for h, mi, s, flag in ((0, 0, 0.0, 0), (12, 0, 0.0, 0), (23, 59, 58.0, 0), (23, 59, 58.5, 0),
                               (23, 59, 59.0, 1), (23, 59, 60.0, 2), (23, 59, 60.5, 2)):
            if py >= 1972:
                rows.append(utc_row(py, pm, pd, h, mi, s, flag))
        for h, mi, s in ((0, 0, 0.0), (0, 0, 1.0), (6, 30, 15.25)):
            rows.append(utc_row(y, mo, 1, h, mi, s, 0))
    for _ in range(200):
        y = random.randint(1972, 2060)
        rows.append(utc_row(y, random.randint(1, 12), random.randint(1, 28), random.randint(0, 23),
                            random.randint(0, 59), round(random.uniform(0, 59.9), 3), 0))
    with open(OUT + "utc_tai_tt.txt", "w") as f:
        f.write("# ERFA dtf2d/utctai/taitt: y m d h mi s flag dat epsec1972 tt1 tt2\n")
        f.write("# flag 1: ERFA's 23:59:59 of a leap day, flag 2: its 23:59:60 (our 23:59:59)\n")
        f.write("\n".join(rows) + "\n")


cal_jd()
utc_tai_tt()
