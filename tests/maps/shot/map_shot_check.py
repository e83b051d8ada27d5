#!/usr/bin/python3
"""Checks a screenshot of the map window (see map_shot.sh):

    map_shot_check.py SHOT.ppm COAST_MASK.png SAVED_PICTURE OUT_DIR [HEADLESS_PICTURE]

The drawing area is the screen's top-left WIDTH x HEIGHT pixels (the mask's size): the frame
stands at the corner with no bars, and there is no window manager to decorate it. Lines are
dark on the light background. Checked: the 30-degree grid lines in their columns and rows;
the facility's marker at its pixel; at least 95 % of the mask's shoreline pixels have a drawn
pixel within one pixel and at least 95 % of the drawn line pixels (grid, labels and marker
left out) a mask pixel within one; the picture the map window saved is the drawing area
(SAVED_PICTURE "-": the shot is itself a saved picture, nothing to compare); the picture
saved by a run without windows (HEADLESS_PICTURE) is the drawing area but for text drawn
through another font rasteriser: at most 0.5 % of its pixels differ, and each differing
pixel has a pixel of its colour in the drawing area within one pixel.
"""
import sys

from PIL import Image, ImageFilter

shot_file, mask_file, saved_file, out = sys.argv[1:5]
headless_file = sys.argv[5] if len(sys.argv) > 5 else None
mask = Image.open(mask_file).convert("L")
W, H = mask.size
shot = Image.open(shot_file).convert("RGB")
area = shot.crop((0, 0, W, H))
area.save(out + "/drawing_area.png")
dark = area.convert("L").point(lambda v: 255 if v < 128 else 0)
failures = []


def fail(text):
    failures.append(text)
    print("map shot: " + text)


# a place goes to its nearest pixel: pixel i is centred on x = i
def col(lon):
    return int((lon + 180.0) / 360.0 * W + 0.5)


def row(lat):
    return int((90.0 - lat) / 180.0 * H + 0.5)


D = dark.load()
M = mask.load()
light = sum(1 for v in dark.getdata() if v == 0)
if light < 0.8 * W * H:
    fail("only %d of %d pixels show the background" % (light, W * H))

# the grid: every 30 degrees a full line, and no line halfway between
lons, lats = range(-150, 180, 30), range(-60, 90, 30)
for lon in lons:
    x = col(lon)
    n = sum(1 for y in range(H) if D[x, y])
    if n < 0.9 * H:
        fail("meridian %d: %d of %d pixels drawn in column %d" % (lon, n, H, x))
    x = col(lon - 15)
    n = sum(1 for y in range(H) if D[x, y])
    if n > 0.2 * H:
        fail("halfway before meridian %d: %d of %d pixels drawn in column %d" % (lon, n, H, x))
for lat in lats:
    y = row(lat)
    n = sum(1 for x in range(W) if D[x, y])
    if n < 0.9 * W:
        fail("parallel %d: %d of %d pixels drawn in row %d" % (lat, n, W, y))
    y = row(lat + 15)
    n = sum(1 for x in range(W) if D[x, y])
    if n > 0.2 * W:
        fail("halfway above parallel %d: %d of %d pixels drawn in row %d" % (lat, n, W, y))

# the facility, at 45 N 40 W in the open Atlantic: its marker's pixels centre on its place
fx, fy = (-40.0 + 180.0) / 360.0 * W, (90.0 - 45.0) / 180.0 * H
box = [(x, y) for x in range(round(fx) - 8, round(fx) + 9) for y in range(round(fy) - 8, round(fy) + 9)]
marker = [(x, y) for x, y in box if D[x, y]]
if len(marker) < 8:
    fail("the facility's marker: %d pixels drawn near %.1f, %.1f" % (len(marker), fx, fy))
else:
    cx = sum(x for x, _ in marker) / len(marker)
    cy = sum(y for _, y in marker) / len(marker)
    print("facility marker: %d pixels centred at %.2f, %.2f (its place %.2f, %.2f)" % (len(marker), cx, cy, fx, fy))
    if abs(cx - fx) > 1.5 or abs(cy - fy) > 1.5:
        fail("the facility's marker centres at %.2f, %.2f, not at %.2f, %.2f" % (cx, cy, fx, fy))
if any(M[x, y] for x, y in box):
    fail("the facility's box holds shoreline: pick another place")

# the shorelines, away from the grid lines (those at the edges too), the grid's labels (left
# and bottom edges) and the marker
skip_x = {col(lon) + d for lon in lons for d in (-1, 0, 1)} | {0, 1, W - 2, W - 1}
skip_y = {row(lat) + d for lat in lats for d in (-1, 0, 1)} | {0, 1, H - 2, H - 1}
boxset = set(box)


def kept(x, y):
    if x in skip_x or y in skip_y or (x, y) in boxset or y >= H - 18:
        return False
    return not (x < 24 and any(abs(y - row(lat)) < 12 for lat in lats))


near_drawn = dark.filter(ImageFilter.MaxFilter(3)).load()
near_mask = mask.filter(ImageFilter.MaxFilter(3)).load()
ref = [(x, y) for y in range(H) for x in range(W) if M[x, y] and kept(x, y)]
drawn = [(x, y) for y in range(H) for x in range(W) if D[x, y] and kept(x, y)]
found = sum(1 for x, y in ref if near_drawn[x, y])
matched = sum(1 for x, y in drawn if near_mask[x, y])
print("shoreline pixels of the reference with a drawn pixel within 1: %d of %d (%.2f %%)"
      % (found, len(ref), 100.0 * found / max(1, len(ref))))
print("drawn line pixels with a reference pixel within 1: %d of %d (%.2f %%)"
      % (matched, len(drawn), 100.0 * matched / max(1, len(drawn))))
if len(ref) < 5000 or found < 0.95 * len(ref):
    fail("the reference's shorelines are not drawn")
if len(drawn) < 5000 or matched < 0.95 * len(drawn):
    fail("lines are drawn where the reference has no shoreline")

# the map window's saved picture is what the screen shows
saved = Image.open(saved_file).convert("RGB") if saved_file != "-" else None
if saved is None:
    pass
elif saved.size != (W, H):
    fail("the saved picture is %d x %d, not %d x %d" % (saved.size + (W, H)))
else:
    diff = sum(1 for a, b in zip(saved.getdata(), area.getdata()) if a != b)
    print("saved picture: %d of %d pixels differ from the drawing area" % (diff, W * H))
    if diff:
        fail("the saved picture differs from the drawing area in %d pixels" % diff)

# the same scene saved without windows
if headless_file:
    headless = Image.open(headless_file).convert("RGB")
    if headless.size != (W, H):
        fail("the picture saved without windows is %d x %d, not %d x %d" % (headless.size + (W, H)))
    else:
        A, B = area.load(), headless.load()
        differ = [(x, y) for y in range(H) for x in range(W) if A[x, y] != B[x, y]]
        far = [(x, y) for x, y in differ
               if not any(A[u, v] == B[x, y] for u in range(max(0, x - 1), min(W, x + 2))
                          for v in range(max(0, y - 1), min(H, y + 2)))]
        print("saved without windows: %d of %d pixels differ from the drawing area, %d with no pixel "
              "of their colour within 1" % (len(differ), W * H, len(far)))
        if len(differ) > 0.005 * W * H:
            fail("the picture saved without windows differs from the drawing area in %d pixels" % len(differ))
        if far:
            fail("the picture saved without windows has %d pixels unlike the drawing area near them, "
                 "the first at %d, %d" % ((len(far),) + far[0]))
sys.exit(1 if failures else 0)
