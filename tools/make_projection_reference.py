#!/usr/bin/env python3
"""Footprint points of sensors over the WGS84 ellipsoid, from GeographicLib's own tools.

For each sensor (geodetic latitude, longitude, height) the ground ring is made of the points
at a geodesic distance from the sub-sensor point, at a set of azimuths (GeodSolve, direct
problem); sensor and ground points go to Earth-fixed coordinates with CartConvert. The ray
from the sensor through a ground point meets the ellipsoid first at that point, so a
projection of those directions must give the ground points back.

Writes tests/data/astro/projection_reference.txt:
  S lat lon h  X Y Z              (degrees, metres)
  G azimuth distance  lat lon  X Y Z
Run once: python3 tools/make_projection_reference.py (needs geographiclib-tools).
"""
import os
import subprocess

SENSORS = [
    # lat, lon, height, ground distances
    (40.0, -100.0, 700e3, [300e3, 900e3]),
    (-75.0, 170.0, 1500e3, [1200e3]),
    (0.0, 180.0, 500e3, [600e3]),
    (89.5, 30.0, 800e3, [400e3]),
]
AZIMUTHS = [0.0, 40.0, 80.0, 120.0, 160.0, 200.0, 240.0, 280.0, 320.0]


def run(tool, args, lines):
    out = subprocess.run([tool] + args, input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    return [l.split() for l in out.strip().splitlines()]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "tests", "data", "astro", "projection_reference.txt")
    rows = ["# Sensors over WGS84 and the ground points their rays meet first.",
            "# Made by tools/make_projection_reference.py with GeodSolve and CartConvert.",
            "# S lat lon h X Y Z / G azimuth distance lat lon X Y Z (degrees, metres)"]
    for lat, lon, h, dists in SENSORS:
        (x, y, z), = run("CartConvert", ["-p", "9"], [f"{lat} {lon} {h}"])
        for s in dists:
            rows.append(f"S {lat:.10f} {lon:.10f} {h:.6f} {x} {y} {z}")
            geo = run("GeodSolve", ["-p", "12"], [f"{lat} {lon} {a} {s}" for a in AZIMUTHS])
            cart = run("CartConvert", ["-p", "9"], [f"{g[0]} {g[1]} 0" for g in geo])
            for a, g, c in zip(AZIMUTHS, geo, cart):
                rows.append(f"G {a:.1f} {s:.1f} {g[0]} {g[1]} {c[0]} {c[1]} {c[2]}")
    with open(path, "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
