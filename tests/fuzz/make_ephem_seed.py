#!/usr/bin/python3
"""Cuts a little-endian planetary ephemeris file down to its header, its constants and the
first N data records, with the header's end date moved to match, so that the fuzz corpus
holds a small file that is valid in every part. With --swap the copy is written in the
other byte order.

usage: make_ephem_seed.py [--swap] INPUT OUTPUT [N]
"""
import struct
import sys

RECORD = 8144
OFF_START = 3 * 84 + 400 * 6
# the numeric fields of the header after the texts: start, end, span, constant count,
# AU, EMRAT, 36 item descriptors, series number, 3 libration descriptors
HEADER_FIELDS = "3di2d36ii3i"


def swapped(head, consts, records):
    fields = struct.unpack_from("<" + HEADER_FIELDS, head, OFF_START)
    head = bytearray(head)
    struct.pack_into(">" + HEADER_FIELDS, head, OFF_START, *fields)
    consts = struct.pack(">1018d", *struct.unpack("<1018d", consts))
    out = b""
    for i in range(0, len(records), RECORD):
        out += struct.pack(">1018d", *struct.unpack("<1018d", records[i:i + RECORD]))
    return bytes(head), consts, out


def main():
    args = sys.argv[1:]
    swap = "--swap" in args
    args = [a for a in args if a != "--swap"]
    if len(args) < 2:
        print(__doc__)
        return 2
    n = int(args[2]) if len(args) > 2 else 2
    with open(args[0], "rb") as f:
        data = f.read((2 + n) * RECORD)
    head = bytearray(data[:RECORD])
    start, _, span = struct.unpack_from("<3d", head, OFF_START)
    struct.pack_into("<d", head, OFF_START + 8, start + n * span)
    parts = bytes(head), data[RECORD:2 * RECORD], data[2 * RECORD:]
    if swap:
        parts = swapped(*parts)
    with open(args[1], "wb") as f:
        f.write(b"".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
