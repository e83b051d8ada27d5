#!/usr/bin/python3
"""Draws the Start Up dialog's pictures into data/PyxData/Pixmaps:

    StartupWiz.png  the dialog's picture: the Earth with its grid, an inclined orbit and a
                    satellite on it, a ground station and its line of sight
    Scenario.png    the new-scenario button: a blank page with a small globe and a plus

    tools/make_startup_pictures.py [PIXMAPS_DIR]      (needs python3-pil)
"""
import math
import os
import random
import sys

from PIL import Image, ImageDraw

out = sys.argv[1] if len(sys.argv) > 1 else "data/PyxData/Pixmaps"
os.makedirs(out, exist_ok=True)
S = 4  # drawn four times larger, then reduced: smooth edges
NAVY, SEA, LAND, GRID = (16, 24, 64), (40, 90, 170), (70, 150, 80), (150, 190, 230)
ORBIT, SAT, PANEL, SIGHT = (250, 200, 60), (235, 235, 240), (60, 110, 200), (255, 120, 90)


def globe(d, cx, cy, r, w):
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=SEA, outline=GRID, width=w)
    # two land masses as blobs of the sphere's surface
    for lon0, lat0, size in ((-0.6, 0.35, 0.38), (0.45, -0.25, 0.3), (0.1, 0.7, 0.18)):
        x0, y0 = cx + r * math.sin(lon0) * math.cos(lat0), cy - r * math.sin(lat0)
        s = r * size
        d.ellipse((x0 - s, y0 - s * 0.75, x0 + s, y0 + s * 0.75), fill=LAND)
    for lat in (-60, -30, 0, 30, 60):
        y = cy - r * math.sin(math.radians(lat))
        half = r * math.cos(math.radians(lat))
        d.line((cx - half, y, cx + half, y), fill=GRID, width=w)
    for k in (0.35, 0.75):
        d.ellipse((cx - r * k, cy - r, cx + r * k, cy + r), outline=GRID, width=w)
    d.line((cx, cy - r, cx, cy + r), fill=GRID, width=w)


def startup():
    W, H = 160 * S, 120 * S
    img = Image.new("RGB", (W, H), NAVY)
    d = ImageDraw.Draw(img)
    # stars
    stars = random.Random(7)  # the same sky every time
    for _ in range(60):
        x, y = stars.randrange(W), stars.randrange(H)
        d.ellipse((x, y, x + S, y + S), fill=(200, 200, 220))
    cx, cy, r = 70 * S, 64 * S, 38 * S
    # the orbit behind the Earth, the Earth, the orbit in front
    box = (cx - 70 * S, cy - 22 * S, cx + 70 * S, cy + 22 * S)
    orbit = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    od = ImageDraw.Draw(orbit)
    od.ellipse(box, outline=ORBIT + (255,), width=2 * S)
    orbit = orbit.rotate(18, center=(cx, cy), resample=Image.BICUBIC)
    back = orbit.crop((0, 0, W, cy))
    img.paste(back, (0, 0), back)
    globe(d, cx, cy, r, S)
    front = orbit.crop((0, cy, W, H))
    img.paste(front, (0, cy), front)
    # the satellite on the orbit's front right, and a station with its line of sight
    a = math.radians(-30)
    sx, sy = cx + 70 * S * math.cos(a), cy - 22 * S * math.sin(a)
    t = math.radians(18)
    px, py = cx + (sx - cx) * math.cos(t) + (sy - cy) * math.sin(t), cy - (sx - cx) * math.sin(t) + (sy - cy) * math.cos(t)
    gx, gy = cx + r * math.sin(0.5) * 0.9, cy + r * 0.3
    d.line((gx, gy, px, py), fill=SIGHT, width=S)
    d.polygon([(gx - 3 * S, gy + 2 * S), (gx + 3 * S, gy + 2 * S), (gx, gy - 3 * S)], fill=SIGHT)
    d.rectangle((px - 10 * S, py - 2 * S, px - 4 * S, py + 2 * S), fill=PANEL)
    d.rectangle((px + 4 * S, py - 2 * S, px + 10 * S, py + 2 * S), fill=PANEL)
    d.rectangle((px - 3 * S, py - 3 * S, px + 3 * S, py + 3 * S), fill=SAT)
    img.resize((W // S, H // S), Image.LANCZOS).save(os.path.join(out, "StartupWiz.png"))


def scenario():
    W = H = 40 * S
    img = Image.new("RGB", (W, H), (240, 240, 240))
    d = ImageDraw.Draw(img)
    # a page with a folded corner
    d.polygon([(7 * S, 3 * S), (26 * S, 3 * S), (33 * S, 10 * S), (33 * S, 37 * S), (7 * S, 37 * S)],
              fill=(255, 255, 255), outline=(90, 90, 90))
    d.polygon([(26 * S, 3 * S), (26 * S, 10 * S), (33 * S, 10 * S)], fill=(210, 210, 210), outline=(90, 90, 90))
    globe(d, 19 * S, 23 * S, 9 * S, S // 2 or 1)
    # the plus of "new"
    d.rectangle((27 * S, 27 * S, 39 * S, 39 * S), fill=(40, 150, 60))
    d.rectangle((32 * S, 29 * S, 34 * S, 37 * S), fill=(255, 255, 255))
    d.rectangle((29 * S, 32 * S, 37 * S, 34 * S), fill=(255, 255, 255))
    img.resize((W // S, H // S), Image.LANCZOS).save(os.path.join(out, "Scenario.png"))


startup()
scenario()
print("wrote", os.path.join(out, "StartupWiz.png"), os.path.join(out, "Scenario.png"))
