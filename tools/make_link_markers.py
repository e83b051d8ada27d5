#!/usr/bin/env python3
"""Draws the browser's link markers, data/PyxData/Pixmaps/Link*.bmp: 9 by 9 pixel plates
with a bent arrow, laid over the class icon of an object that is a link. Plain 24-bit
BMP files, written without any imaging library."""
import os
import struct

ARROW = [
    "#########",
    "#.......#",
    "#...xxx.#",
    "#....xx.#",
    "#...x.x.#",
    "#..x....#",
    "#.x.....#",
    "#.......#",
    "#########",
]
# the plate's colour tells the kinds apart: a link, a linked group member, one kept updated
PLATES = {"LinkArrow": (255, 255, 255), "LinkALd": (200, 255, 200), "LinkAUpd": (200, 220, 255)}


def bmp(rows, plate):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):  # bottom-up
        line = b""
        for c in row:
            r, g, b = (0, 0, 0) if c in "#x" else plate
            line += bytes((b, g, r))
        pixels += line + b"\0" * (stride - w * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "data", "PyxData", "Pixmaps")
    os.makedirs(out, exist_ok=True)
    for name, plate in PLATES.items():
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(bmp(ARROW, plate))


if __name__ == "__main__":
    main()
