#!/usr/bin/python3
"""Rasterises GMT's own decode of the very low resolution shorelines (gmt coast -Dc -M, level 1,
package gmt) onto the pixel grid of a whole-world equidistant cylindrical map window, for the
map screenshot test:

    tools/make_map_shot_mask.py tests/data/maps/shot/coast_mask.png [WIDTH HEIGHT]

The drawing area of WIDTH x HEIGHT pixels (default 1000 x 500) shows longitude -180..180 left
to right and latitude 90..-90 top to bottom, each linearly, x = (lon + 180) / 360 WIDTH and
y = (90 - lat) / 180 HEIGHT; the map window puts a point in the pixel nearest to it (pixel i
is centred on x = i), and so does this script. The mask is white where a shoreline
passes (lines one pixel wide between consecutive points), black elsewhere.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw


def segments():
    # GMT leaves its history file in the working folder
    with tempfile.TemporaryDirectory() as work:
        text = subprocess.run(["gmt", "coast", "-M", "-R-180/180/-90/90", "-Dc", "-W", "-A0/1/1"],
                              cwd=work, check=True, capture_output=True, text=True).stdout
    seg = []
    for line in text.splitlines():
        if line.startswith(">"):
            if len(seg) > 1:
                yield seg
            seg = []
        elif line.strip():
            lon, lat = map(float, line.split()[:2])
            seg.append((lon, lat))
    if len(seg) > 1:
        yield seg


def main():
    out = sys.argv[1]
    w, h = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (1000, 500)
    img = Image.new("L", (w, h), 0)
    draw = ImageDraw.Draw(img)
    # the drawing library centres pixel i on i as well
    px = lambda lon, lat: ((lon + 180.0) / 360.0 * w, (90.0 - lat) / 180.0 * h)
    n = 0
    for seg in segments():
        draw.line([px(lon, lat) for lon, lat in seg], fill=255, width=1)
        n += 1
    img.convert("1").save(out, optimize=True)
    print("%d segments, %d shoreline pixels" % (n, sum(1 for v in img.getdata() if v)), file=sys.stderr)


if __name__ == "__main__":
    main()
