#!/usr/bin/python3
"""Reference masks of filled map areas: the expected region of each case built with shapely
(python3-shapely) in map coordinates (the outline unwrapped across the seam, clipped to the
seam edges at +-179.99 and closed through the pole where it goes round one, or the rest of
the map), sampled at the pixel centres of a 360 x 180 window over x -180..180, y -90..90 and
written with python3-pil as PGM: 255 filled, 0 empty, 128 within 1.5 pixels of an edge (not
compared). Map scales as the maps use them (PROJ's moll with R 180/pi for x, 62 for y).
Writes tests/data/maps/fill_<case>.pgm; run once with /usr/bin/python3."""
import math
import pathlib

import numpy as np
from PIL import Image
from pyproj import Proj
from shapely.geometry import Point, Polygon, box
from shapely.ops import unary_union
from shapely.prepared import prep

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests/data/maps"
W, H, EDGE = 360, 180, 179.99
DEG = 180 / math.pi
MOLL_X = Proj(f"+proj=moll +R={DEG} +no_defs")
MOLL_Y = Proj("+proj=moll +R=62 +no_defs")


def merc(lat):
    return 35.0 * math.log(math.tan(math.pi / 4 + math.radians(lat) / 2))


def to_map(code, lon, lat):
    if code == 1:
        return lon, lat
    if code == 2:
        return lon, merc(lat)
    x, _ = MOLL_X(lon, lat)
    _, y = MOLL_Y(lon, lat)
    return x, y


def densify_edges(coords, pole):
    """Points every 0.1 degree along the seam edges and the pole line (they are curves on
    the map), straight elsewhere, as the map draws them."""
    out = []
    for (x0, y0), (x1, y1) in zip(coords, coords[1:]):
        out.append((x0, y0))
        n = 0
        if x0 == x1 and abs(x0) == EDGE:
            n = int(abs(y1 - y0) / 0.1)
        elif y0 == y1 and abs(y0) == pole:
            n = int(abs(x1 - x0) / 0.1)
        for k in range(1, n):
            t = k / n
            out.append((x0 + t * (x1 - x0), y0 + t * (y1 - y0)))
    out.append(coords[-1])
    return out


def unwrap(lons):
    out = [lons[0]]
    for v in lons[1:]:
        d = (v - out[-1] + 180) % 360 - 180
        out.append(out[-1] + d)
    return out


def pieces(lons, lats, pole_lat=None, pole_side=1):
    """The outline in longitude/latitude, unwrapped, closed through the pole when it goes
    round, cut into the copies inside the seam edges."""
    u = unwrap(lons + [lons[0]])
    ring = list(zip(u, lats + [lats[0]]))
    gain = u[-1] - u[0]
    if abs(gain) > 1:
        ring = ring[:-1] + [(u[-1], lats[0]), (u[-1], pole_side * pole_lat), (u[0], pole_side * pole_lat)]
    poly = Polygon(ring)
    window = box(-EDGE, -90, EDGE, 90)
    parts = []
    for k in range(-2, 3):
        shifted = Polygon([(x + 360 * k, y) for x, y in poly.exterior.coords])
        g = shifted.intersection(window)
        for p in getattr(g, "geoms", [g]):
            if p.area > 1e-9:
                parts.append(p)
    return parts


def project(code, lonlat_poly, pole):
    rings = [densify_edges(list(lonlat_poly.exterior.coords), pole)]
    rings += [densify_edges(list(r.coords), pole) for r in lonlat_poly.interiors]
    proj = [[to_map(code, x, y) for x, y in r] for r in rings]
    return Polygon(proj[0], proj[1:]).buffer(0)


def mask(geom):
    g = prep(geom)
    edge = geom.boundary
    img = np.zeros((H, W), dtype=np.uint8)
    for j in range(H):
        for i in range(W):
            p = Point(-180 + (i + 0.5) * 360 / W, 90 - (j + 0.5) * 180 / H)
            if edge.distance(p) < 1.5 * 360 / W:
                img[j, i] = 128
            elif g.contains(p):
                img[j, i] = 255
    return img


def ring(lat, step=10):
    return [float(v) for v in range(-180, 180, step)], [float(lat)] * (360 // step)


CASES = []
lo, la = ring(70)
CASES.append(("eqcyl_ring70", 1, lo, la, 1, False))
CASES.append(("merc_ring70", 2, lo, la, 1, False))
lo, la = ring(-60)
CASES.append(("moll_ring_south", 4, lo, la, -1, False))
CASES.append(("eqcyl_rest", 1, [20.0, 50.0, 50.0, 20.0], [10.0, 10.0, 30.0, 30.0], 1, True))
CASES.append(("eqcyl_seam", 1, [170.0, -170.0, -170.0, 170.0], [0.0, 0.0, 20.0, 20.0], 1, False))
lo = [160.0, 170.0, 180.0, -170.0, -160.0, -160.0, -170.0, 180.0, 170.0, 160.0]
la = [10.0] * 5 + [40.0] * 5
CASES.append(("moll_seam", 4, lo, la, 1, False))

for name, code, lons, lats, side, rest in CASES:
    pole = 81.0 if code == 2 else 90.0
    parts = pieces(lons, lats, pole, side)
    geoms = [project(code, p, pole) for p in parts]
    geom = unary_union(geoms)
    if rest:
        whole = project(code, box(-EDGE, -pole, EDGE, pole), pole)
        geom = whole.difference(geom)
    Image.fromarray(mask(geom), mode="L").save(OUT / f"fill_{name}.pgm")
    print(name, round(geom.area, 3))
