#!/usr/bin/python3
"""Writes engine covariance files PE_SEMat.bin in the layout the covariance reader expects,
with python3-numpy: 4-byte and 8-byte gaps where the unformatted records keep their markers,
and 8 bytes after every 128th value of a run.

tests/data/od/PE_SEMat.bin: one matrix (A = 0, B = 1) of 20 parameters: the six state
components of satellite 5, its CD, the six of satellite 9 and arc parameters (the eight rows
of codes run past 128 values, so that the 8-byte gaps inside a run are read too). PE_SEMat2.bin: two matrices (A = 1,
B = 1), the second the one the satellites take (its values are the first one's plus 0.5).
tests/data/od/PE_SEMat.txt: the 20 x 20 matrix of each file, row by row.
Run once by hand; the tests read the files and never need Python.
"""
import os
import sys

import numpy as np


class Out:
    def __init__(self):
        self.b = bytearray()

    def gap(self, n):
        self.b += b"\x00" * n

    def values(self, vals, start=0):
        """A run of values, 8 bytes after every 128th, its counter starting at `start`."""
        c = start
        for v in vals:
            self.b += np.array([v], "<f8").tobytes()
            c += 1
            if c % 128 == 0:
                self.gap(8)


Q = 20


def matrix(offset):
    q = Q
    return [[(i + 1) * (j + 1) + (100.0 if i == j else 0.0) + offset for j in range(q)] for i in range(q)]


def write(path, mats, a, b):
    q = Q
    codes = ([float("0000011%d0000005" % k) for k in range(1, 7)] + [float("000001310000005")] +
             [float("0000021%d0000009" % k) for k in range(1, 7)] + [float("010001200000000")] * (q - 13))
    o = Out()
    o.gap(4)
    h = [0.0] * 30
    h[14], h[16], h[17] = q, a, b
    o.values(h)
    o.gap(8)
    o.values(codes)
    o.gap(4)
    for m in mats:
        o.gap(4)
        o.values(codes)
        o.gap(8)
        o.values([8.0 * q + 1.0])
        o.values(codes + [7.0] * (7 * q))  # the codes, then seven rows not used
        o.gap(8)
        for k in (3, 2):
            o.gap(8)
            o.values([float(k)])
            o.values([1.5] * k)
        o.gap(4)
        for r in range(q):
            o.gap(4)
            o.values([0.0, float(q - r)])
            o.values(m[r][r:] + [0.0], start=2)
            o.gap(4)
    with open(path, "wb") as fh:
        fh.write(bytes(o.b))


def main():
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "od")
    m1, m2 = matrix(0.0), matrix(0.5)
    write(os.path.join(here, "PE_SEMat.bin"), [m1], 0, 1)
    write(os.path.join(here, "PE_SEMat2.bin"), [m1, m2], 1, 1)
    with open(os.path.join(here, "PE_SEMat.txt"), "w") as fh:
        for m in (m1, m2):
            for row in m:
                fh.write(" ".join("%.17g" % x for x in row) + "\n")


main()
