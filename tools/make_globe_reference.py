#!/usr/bin/python3
"""Screen coordinates of the globe views on a sphere from PROJ (python3-pyproj): ortho scaled
by 180/2e7 and nsper by 90/(h tan(fov/2)), the map's scales. Points PROJ cannot place (past
the limb) are written as hidden; points within 1 degree of the limb are left out.
Lines: code lat0 lon0 h fov_deg lat lon visible x y (degrees, metres, map units).
Writes tests/data/maps/globe_reference.txt; run once with /usr/bin/python3."""
import math
import pathlib

import pyproj
from pyproj import Proj

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests/data/maps/globe_reference.txt"
R = 6378137.0
CENTRES = [(0.0, 0.0), (35.0, -100.0), (-60.0, 170.0), (89.5, 45.0)]
VIEWS = [(5, 63621860.0, 35.0), (8, 63621860.0, 35.0), (8, 35786000.0, 20.0), (8, 2000000.0, 120.0)]
LATS = [-89.0, -60.0, -30.5, 0.0, 12.0, 45.0, 75.0, 89.9]
LONS = [-179.5, -120.0, -60.0, -10.0, 0.0, 25.0, 90.0, 150.0, 179.9]


def angle(lat0, lon0, lat, lon):
    p0, p, dl = map(math.radians, (lat0, lat, lon - lon0))
    c = math.sin(p0) * math.sin(p) + math.cos(p0) * math.cos(p) * math.cos(dl)
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


lines = []
for code, h, fov in VIEWS:
    limb = 90.0 if code == 5 else math.degrees(math.acos(R / (R + h)))
    scale = 180.0 / 2e7 if code == 5 else 90.0 / (h * math.tan(math.radians(fov) / 2))
    for lat0, lon0 in CENTRES:
        if code == 5:
            proj = Proj(f"+proj=ortho +R={R} +lat_0={lat0} +lon_0={lon0} +no_defs")
        else:
            proj = Proj(f"+proj=nsper +h={h} +R={R} +lat_0={lat0} +lon_0={lon0} +no_defs")
        for lat in LATS:
            for lon in LONS:
                if abs(angle(lat0, lon0, lat, lon) - limb) < 1.0:
                    continue
                x, y = proj(lon, lat, errcheck=False)
                seen = math.isfinite(x) and math.isfinite(y) and abs(x) < 1e29
                if not seen:
                    x = y = 0.0
                lines.append(f"{code} {lat0!r} {lon0!r} {h!r} {fov!r} {lat!r} {lon!r} {int(seen)} "
                             f"{x * scale!r} {y * scale!r}")
OUT.parent.mkdir(parents=True, exist_ok=True)
OUT.write_text("# code lat0 lon0 h fov lat lon visible x y, from PROJ (pyproj " + pyproj.__version__ + ") on a sphere R "
               + repr(R) + "\n" + "\n".join(lines) + "\n")
print(OUT, len(lines))
