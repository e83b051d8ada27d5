#!/usr/bin/env python3
"""Draws the four buttons' pictures of the chain Definition page (PyxData/Pixmaps):
add (a right arrow), remove (a left arrow), move up and move down, 16 x 16 pixels,
black on a transparent ground. Run once; the PNG files are checked in."""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 16


def arrow(direction):
    """Rows of 0/1: a triangle head and a shaft, pointing right, left, up or down."""
    grid = [[0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            # pointing right in local coordinates (u along, v across)
            u, v = x, y
            on = False
            if 8 <= u <= 14 and abs(v - 7.5) <= (14 - u) * 0.9 + 0.5:
                on = True  # head
            if 2 <= u < 8 and 5.5 <= v <= 9.5:
                on = True  # shaft
            grid[y][x] = 1 if on else 0
    if direction == "left":
        grid = [row[::-1] for row in grid]
    elif direction == "up":
        grid = [list(r) for r in zip(*grid)][::-1]  # transposed: down; flipped: up
    elif direction == "down":
        grid = [list(r) for r in zip(*grid)]
    return grid


def png(grid, colour):
    raw = b""
    for row in grid:
        raw += b"\0" + b"".join(bytes(colour + (255,)) if p else b"\0\0\0\0" for p in row)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "data/PyxData/Pixmaps")
    icons = {
        "ChAdd303.png": ("right", (0, 110, 0)),
        "ChRemove304.png": ("left", (170, 0, 0)),
        "ChUp302.png": ("up", (0, 0, 150)),
        "ChDown301.png": ("down", (0, 0, 150)),
    }
    for name, (direction, colour) in icons.items():
        (out / name).write_bytes(png(arrow(direction), colour))


if __name__ == "__main__":
    main()
