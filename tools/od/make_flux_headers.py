#!/usr/bin/env python3
"""Writes solar flux file headers with Python's struct (little-endian 32-bit integers) and
the dates the orbit-determination settings report must show for them, taken from Python's
datetime, into tests/data/od/flux_headers.txt.

Each case is one line: a name, the 96 header octets in hexadecimal, then the expected date
texts (UTCG, as the report writes them in its default date format) of the ten data dates
and of the creation date, separated by '|'.
"""
import datetime
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "od", "flux_headers.txt")


def yymmdd(d):
    return (d.year % 100) * 10000 + d.month * 100 + d.day


def utcg(t):
    # "1 Jan 1999 00:00:00.00": the day without a leading zero
    return "%d %s %d %02d:%02d:%05.2f" % (t.day, t.strftime("%b"), t.year, t.hour, t.minute, t.second)


def header(dates, counts, created, created_time):
    return struct.pack("<i8s10i9iii", 7, b"\0" * 8, *[yymmdd(d) for d in dates], *counts, created, created_time)


CASES = []
# the first date the first of January 1999, the sixth 2005 whose YYMMDD has lost its leading
# zero; a YYYYMMDD creation date with half past twelve
dates = [datetime.date(1999, 1, 1), datetime.date(2003, 12, 31), datetime.date(1998, 6, 15), datetime.date(2004, 2, 29),
         datetime.date(2000, 1, 1), datetime.date(2005, 1, 1), datetime.date(1997, 3, 4), datetime.date(2006, 7, 8),
         datetime.date(1999, 12, 31), datetime.date(2049, 12, 31)]
created = datetime.datetime(2003, 4, 15, 12, 30, 0)
CASES.append(("yyyymmdd", dates, list(range(1, 10)),
              created.year * 10000 + created.month * 100 + created.day, 123000, created))
# a YYMMDD creation date of 1998
created = datetime.datetime(1998, 11, 2, 23, 59, 58)
CASES.append(("yymmdd", list(reversed(dates)), [0, -1, 5, 6, 7, 8, 9, 10, 11],
              yymmdd(created), 235958, created))

with open(OUT, "w") as f:
    f.write("# written by tools/od/make_flux_headers.py\n")
    for name, ds, counts, c, ct, cdt in CASES:
        h = header(ds, counts, c, ct)
        assert len(h) == 96
        texts = [utcg(datetime.datetime(d.year, d.month, d.day)) for d in ds] + [utcg(cdt)]
        f.write("%s %s %s %s\n" % (name, h.hex(), " ".join(str(x) for x in counts), "|".join(texts)))
