#!/usr/bin/python3
"""Checks the default scenario's map window (see coast_walk_inner.sh):

    coast_walk_check.py MAP.ppm COAST_MASK.png OUT_DIR

The drawing area is the window's white part (background colour 0): the longest runs of rows
and columns in which most pixels are white, so that the status bar below it is left out. The
mask's shorelines (equidistant cylindrical, whole world) are scaled to it; at least 85 % of
them must have a dark pixel within two pixels, and the same mask turned by 90 degrees of longitude must match far worse, so that the grid, tracks and labels
alone cannot pass for coastlines.
"""
import sys

from PIL import Image, ImageFilter

shot_file, mask_file, out = sys.argv[1:4]
shot = Image.open(shot_file).convert("RGB")
mask = Image.open(mask_file).convert("L")
W, H = shot.size
P = shot.load()


def white(x, y):
    return P[x, y] == (255, 255, 255)


def longest_run(values, gap=8):
    """The first and last of the longest run of numbers no more than `gap` apart: the map
    itself, across its grid lines and crowded tracks, and not a white line of the window's frame that
    the status bar's rows keep apart from it."""
    best, start = (0, -1), None
    for i, v in enumerate(values):
        if start is None or v - values[i - 1] > gap:
            start = v
        if v - start > best[1] - best[0]:
            best = (start, v)
    return best


rows = [y for y in range(H) if sum(1 for x in range(W) if white(x, y)) > 0.5 * W]
top, bottom = longest_run(rows) if rows else (0, -1)
if bottom - top < 100:
    print("coast walk: the map window (%d x %d) shows no white drawing area" % (W, H))
    sys.exit(1)
cols = [x for x in range(W) if sum(1 for y in range(top, bottom + 1) if white(x, y)) > 0.5 * (bottom - top)]
left, right = longest_run(cols)
aw, ah = right - left + 1, bottom - top + 1
print("drawing area: %d x %d at %d, %d of the %d x %d window" % (aw, ah, left, top, W, H))
area = shot.crop((left, top, right + 1, bottom + 1))
area.save(out + "/map_area.png")
near = area.convert("L").point(lambda v: 255 if v < 128 else 0).filter(ImageFilter.MaxFilter(5)).load()
MW, MH = mask.size
M = mask.load()


def score(turn):
    """The share of the mask's shoreline pixels (turned by `turn` columns) drawn near their place."""
    ref = found = 0
    for my in range(MH):
        for mx in range(MW):
            if not M[mx, my]:
                continue
            x = ((mx + turn) % MW) * aw // MW
            y = my * ah // MH
            # the outline and the grid's labels along the edges stay out
            if x < 3 or y < 3 or x > aw - 4 or y > ah - 20:
                continue
            ref += 1
            found += 1 if near[x, y] else 0
    return ref, found


ref, found = score(0)
_, turned = score(MW // 4)
share, control = found / max(1, ref), turned / max(1, ref)
print("shoreline pixels of the mask drawn within 2: %d of %d (%.1f %%); turned by 90 degrees: %.1f %%"
      % (found, ref, 100 * share, 100 * control))
failed = False
if ref < 3000 or share < 0.85:
    print("coast walk: the map does not draw the mask's shorelines")
    failed = True
if control > share - 0.25:
    print("coast walk: the mask turned by 90 degrees matches nearly as well: what is drawn is not the coast")
    failed = True
sys.exit(1 if failed else 0)
