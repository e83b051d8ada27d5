#!/usr/bin/python3
"""The plain numpy road of a coverage study, the peer of bench/bench_coverage_scale.cpp.

    coverage_numpy.py POINTS DAYS STEP ALT_KM INC_DEG PLANES PER_PLANE SPACING

POINTS holds the grid's points as the program's "Value By Point" export writes them (a title
line, then latitude and longitude in degrees first on each line). A Walker constellation of
PLANES planes of PER_PLANE satellites, circular two-body orbits ALT_KM above the equator at
INC_DEG, the nodes spread over 360 degrees and SPACING the phasing, as the program's WALKER
makes it from its seed, is propagated every STEP seconds over DAYS days. At each step every
point's elevation is tested against every satellite (above the point's horizontal plane: the
line of sight) and the steps merged: the percent of the time each point is seen and its longest
gap. Prints the points, the satellites, the steps, the mean percent covered and the largest gap.
"""
import sys

import numpy as np

GM = 3.986004418e14
RE = 6378137.0
F = 1 / 298.257223563
OMEGA = 7.292115146706979e-5


def points(path):
    lat, lon = [], []
    with open(path) as f:
        for line in f:
            cells = line.replace('"', "").split(",")
            try:
                la, lo = float(cells[0]), float(cells[1])
            except (ValueError, IndexError):
                continue
            lat.append(la)
            lon.append(lo)
    lat = np.radians(np.array(lat))
    lon = np.radians(np.array(lon))
    e2 = F * (2 - F)
    n = RE / np.sqrt(1 - e2 * np.sin(lat) ** 2)
    pos = np.stack([n * np.cos(lat) * np.cos(lon), n * np.cos(lat) * np.sin(lon), n * (1 - e2) * np.sin(lat)], 1)
    up = np.stack([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)], 1)
    return pos, up


def main(argv):
    if len(argv) != 9:
        sys.exit(__doc__)
    pos, up = points(argv[1])
    days, step = float(argv[2]), float(argv[3])
    a = RE + float(argv[4]) * 1000
    inc = np.radians(float(argv[5]))
    planes, per, spacing = int(argv[6]), int(argv[7]), int(argv[8])
    total = planes * per
    raan = np.repeat(np.arange(planes) * 2 * np.pi / planes, per)
    phase = (np.repeat(np.arange(planes) * spacing * 2 * np.pi / total, per)
             + np.tile(np.arange(per) * 2 * np.pi / per, planes))
    mean_motion = np.sqrt(GM / a ** 3)
    times = np.arange(0, days * 86400 + step / 2, step)
    height = np.einsum("ij,ij->i", pos, up)  # each point's own height along its up
    seen_steps = np.zeros(len(pos))
    last_seen = np.full(len(pos), times[0])
    longest = np.zeros(len(pos))
    block = max(1, int(600 / step))
    for b in range(0, len(times), block):
        t = times[b:b + block]
        u = phase[None, :] + mean_motion * t[:, None]
        node = raan[None, :] - OMEGA * t[:, None]  # the node in the Earth's frame
        cu, su, cn, sn = np.cos(u), np.sin(u), np.cos(node), np.sin(node)
        sat = a * np.stack([cn * cu - sn * su * np.cos(inc), sn * cu + cn * su * np.cos(inc), su * np.sin(inc)], -1)
        # [points, steps, satellites]: above the point's horizontal plane
        above = np.einsum("pk,tsk->pts", up, sat) > height[:, None, None]
        seen = above.any(axis=2)
        seen_steps += seen.sum(axis=1)
        for k in range(len(t)):
            hit = seen[:, k]
            longest = np.where(hit, np.maximum(longest, t[k] - last_seen), longest)
            last_seen = np.where(hit, t[k], last_seen)
    longest = np.maximum(longest, times[-1] - last_seen)
    percent = 100 * seen_steps / len(times)
    print(f"points {len(pos)} satellites {total} steps {len(times)}")
    print(f"mean percent covered {percent.mean():.3f} largest gap {longest.max():.0f} s")


if __name__ == "__main__":
    main(sys.argv)
