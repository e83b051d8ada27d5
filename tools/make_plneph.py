#!/usr/bin/python3
"""Writes the binary planetary ephemeris plneph.403 from the DE405 table that Debian's
casacore-data-jpl-de405 ships (read with python3-casacore).

Layout: records of 8144 bytes in the host's byte order. Record 0: three 84-character
titles, 400 six-character constant names, start, end and span (doubles), the constant
count (int32), AU and EMRAT (doubles), 12 x 3 item descriptors (int32), the series number
(int32) and the libration descriptor (3 int32). Record 1: 400 constant values. Records 2..:
the data records, 1018 doubles each (start and end Julian date, then the coefficients).

usage: make_plneph.py OUTPUT [TABLE]
"""
import os
import struct
import sys

RECORD = 8144
NCOEFF = 1018
TABLE = "/usr/share/casacore/data/ephemerides/DE405"
SKIP = ("VS_", "TAB_")
HEADER_KEYS = ("MJD0", "dMJD", "DENUM", "LENUM", "TDATEF", "TDATEB", "CENTER")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    src = sys.argv[2] if len(sys.argv) > 2 else TABLE
    import casacore.tables as tables  # only needed here

    t = tables.table(src, ack=False)
    kw = t.getkeywords()
    desc = list(t.getcolkeywords("x")["Description"])
    ncol = len(desc) // 3
    ipt = [[int(desc[c]), int(desc[ncol + c]), int(desc[2 * ncol + c])] for c in range(ncol)]
    if ncol != 13:
        raise SystemExit("unexpected descriptor table: %d columns" % ncol)
    nrows = t.nrows()
    span = float(kw["dMJD"])
    mjd = t.getcol("MJD")  # each record's first day
    start = 2400000.5 + float(mjd[0])
    end = start + span * nrows
    for r in range(nrows):
        if abs(float(mjd[r]) - (float(mjd[0]) + span * r)) > 1e-9:
            raise SystemExit("records are not consecutive at row %d" % r)

    consts = [(k, float(v)) for k, v in kw.items()
              if not k.startswith(SKIP) and k not in HEADER_KEYS and isinstance(v, (int, float))]
    consts = consts[:400]
    denum = int(kw["DENUM"])
    au = float(kw["AU"])
    emrat = float(kw["EMRAT"])

    order = "<" if sys.byteorder == "little" else ">"
    titles = ("JPL Planetary Ephemeris DE%d" % denum,
              "Start Epoch: JED= %.1f" % start,
              "Final Epoch: JED= %.1f" % end)
    head = b"".join(s.ljust(84)[:84].encode("ascii") for s in titles)
    names = b"".join(k.ljust(6)[:6].encode("ascii") for k, _ in consts)
    names = names.ljust(400 * 6, b" ")
    head += names
    head += struct.pack(order + "3d", start, end, span)
    head += struct.pack(order + "i", len(consts))
    head += struct.pack(order + "2d", au, emrat)
    for i in range(12):
        head += struct.pack(order + "3i", *ipt[i])
    head += struct.pack(order + "i", denum)
    head += struct.pack(order + "3i", *ipt[12])
    head = head.ljust(RECORD, b"\0")
    cvals = struct.pack(order + "%dd" % len(consts), *[v for _, v in consts]).ljust(RECORD, b"\0")

    tmp = out + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(tmp, "wb") as f:
        f.write(head)
        f.write(cvals)
        for r in range(nrows):
            x = t.getcell("x", r)
            rec_start = 2400000.5 + float(mjd[r])
            coeffs = [rec_start, rec_start + span] + [float(v) for v in x[:NCOEFF - 2]]
            f.write(struct.pack(order + "%dd" % NCOEFF, *coeffs))
    os.replace(tmp, out)
    print("wrote %s: DE%d, JED %.1f to %.1f, %d records" % (out, denum, start, end, nrows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
