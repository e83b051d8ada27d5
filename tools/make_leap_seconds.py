#!/usr/bin/python3
"""Writes data/PyxData/Astro/LeapSecond.dat from the IERS leap-seconds.list that tzdata installs.

Usage: tools/make_leap_seconds.py [leap-seconds.list] [output]

Output: the row count, then one row per TAI-UTC step:
  year month day julian-date TAI-UTC mjd-of-step rate
(whitespace separated; the last two numbers are informative only). Rows are ascending.
"""
import sys

NTP_EPOCH_JD = 2415020.5  # 1900-01-01 00:00 UTC
MONTHS = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC".split()


def civil_from_jd(jd):
    # Proleptic Gregorian date of a UTC midnight Julian date.
    z = int(jd + 0.5) - 2440588 + 719468
    era = (z if z >= 0 else z - 146096) // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    d = doy - (153 * mp + 2) // 5 + 1
    m = mp + 3 if mp < 10 else mp - 9
    return yoe + era * 400 + (m <= 2), m, d


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/zoneinfo/leap-seconds.list"
    out = sys.argv[2] if len(sys.argv) > 2 else "data/PyxData/Astro/LeapSecond.dat"
    rows = []
    with open(src) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if len(line) < 2:
                continue
            ntp, dat = int(line[0]), int(line[1])
            if ntp % 86400:
                raise SystemExit("step not at a UTC midnight: %d" % ntp)
            rows.append((NTP_EPOCH_JD + ntp // 86400, dat))
    if not rows or any(b[0] <= a[0] for a, b in zip(rows, rows[1:])):
        raise SystemExit("no rows, or rows not ascending")
    with open(out, "w") as f:
        f.write("%d\n" % len(rows))
        for jd, dat in rows:
            y, m, d = civil_from_jd(jd)
            f.write("%d %s %2d %.1f %5.1f %.1f 0.0\n" % (y, MONTHS[m - 1], d, jd, dat, jd - 2400000.5))
    print("%s: %d rows, last %.1f (TAI-UTC %d s)" % (out, len(rows), rows[-1][0], rows[-1][1]))


if __name__ == "__main__":
    main()
