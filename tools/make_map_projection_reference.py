#!/usr/bin/python3
"""Forward map coordinates of the flat map projections from PROJ (python3-pyproj), scaled
as the maps scale them: x with R = 180/pi; y with R = 180/pi (eqc, sinu, hammer), 35
(merc), 48.840577749999994/1.25 (mill) and 62 (moll); aeqd with R = 28 and stere with
R = 44.5 on both axes. Lines: code lat0 lon0 lat lon x y (degrees, map units).
Writes tests/data/maps/projection_reference.txt; run once with /usr/bin/python3."""
import math
import pathlib

from pyproj import Proj

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests/data/maps/projection_reference.txt"
DEG = 180 / math.pi
# code, PROJ name, R of x, R of y, azimuthal
PROJS = [
    (1, "eqc", DEG, DEG, False),
    (6, "sinu", DEG, DEG, False),
    (3, "mill", DEG, 48.840577749999994 / 1.25, False),
    (2, "merc", DEG, 35.0, False),
    (4, "moll", DEG, 62.0, False),
    (9, "hammer", DEG, DEG, False),
    (0, "aeqd", 28.0, 28.0, True),
    (7, "stere", 44.5, 44.5, True),
]
CENTRES = [(0.0, 0.0), (0.0, 170.0), (0.0, -100.0), (30.0, -100.0), (-45.0, 20.0), (90.0, 0.0), (-89.5, 45.0)]
LATS = [-89.9, -85.0, -60.0, -30.5, 0.0, 0.5, 30.0, 60.0, 84.9, 89.9]
LONS = [-179.9, -170.0, -91.0, -10.0, 0.0, 10.5, 90.0, 169.5, 179.9]


def angle(lat0, lon0, lat, lon):
    p0, p, dl = map(math.radians, (lat0, lat, lon - lon0))
    c = math.sin(p0) * math.sin(p) + math.cos(p0) * math.cos(p) * math.cos(dl)
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


lines = []
for code, name, rx, ry, az in PROJS:
    for lat0, lon0 in CENTRES:
        if not az and lat0 != 0.0:
            continue
        extra = f" +lat_0={lat0}" if az else ""
        px = Proj(f"+proj={name} +R={rx} +lon_0={lon0}{extra} +no_defs")
        py = Proj(f"+proj={name} +R={ry} +lon_0={lon0}{extra} +no_defs")
        for lat in LATS:
            for lon in LONS:
                # on the back meridian itself the maps take +180 where PROJ takes -180
                if abs(abs((lon - lon0 + 180) % 360 - 180) - 180) < 1e-9:
                    continue
                if az:
                    a = angle(lat0, lon0, lat, lon)
                    if a > 179.0 or (code == 7 and a >= 89.9):
                        continue
                x, _ = px(lon, lat)
                _, y = py(lon, lat)
                if not (math.isfinite(x) and math.isfinite(y)):
                    continue
                lines.append(f"{code} {lat0!r} {lon0!r} {lat!r} {lon!r} {x!r} {y!r}")
OUT.parent.mkdir(parents=True, exist_ok=True)
OUT.write_text("# code lat0 lon0 lat lon x y, from PROJ (pyproj " + __import__("pyproj").__version__ + ")\n" +
               "\n".join(lines) + "\n")
print(OUT, len(lines))
