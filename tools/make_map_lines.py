#!/usr/bin/python3
"""Makes the Earth's map line files from the shorelines, rivers and borders of gmt-gshhg and
the state outlines of gmt-dcw (both read with python3-netcdf4).

    make_map_lines.py <maps folder> [<gshhg folder> [<dcw file>]]

Writes <maps folder>/binary/<lendian|bendian>/<layer>/<res>/<n>.map, each layer's ".name" and
<maps folder>/RWDB2Panels.txt. The five GSHHG resolutions c, l, i, h, f give vlow, low, med,
high and vhigh; f again gives shigh. Every resolution is cut into numbered files, one per
20-degree cell (n = 1 + 18 row + column, row from the north, column from -180), so that the
finest level reads only the cells a view shows; the panel file lists each cell's number.
Records hold at most 250 points; a longer line goes on in the next record from its last point.
The new tree is built beside the old one and renamed into place.
"""
import os
import shutil
import struct
import sys

import netCDF4
import numpy as np

GSHHG = "/usr/share/gmt-gshhg"
DCW = "/usr/share/gmt-dcw/dcw-gmt.nc"
RES = [("c", "vlow"), ("l", "low"), ("i", "med"), ("h", "high"), ("f", "vhigh"), ("f", "shigh")]
MAX_POINTS = 250
# DCW carries one (full) resolution: points closer than this to the last one kept are dropped
DCW_SPACING = {"vlow": 0.5, "low": 0.2, "med": 0.05, "high": 0.01, "vhigh": 0.0, "shigh": 0.0}
# state outlines from GSHHG's border level 2 in the Americas, from DCW on the other continents
DCW_CONTINENTS = ("AF", "AN", "AS", "EU", "OC")

LAYERS = {
    "RWDB2_Coastlines": ("GSHHS", (1,)),
    "RWDB2_Lakes": ("GSHHS", (2, 4)),
    "RWDB2_Islands": ("GSHHS", (3,)),
    "RWDB2_Rivers": ("river", (1, 2, 3, 4)),
    "RWDB2_International_Borders": ("border", (1,)),
    "RWDB2_Provincial_Borders": ("border", (2,)),
}


def cells_of(lat, lon):
    row = np.clip(np.floor((90.0 - lat) / 20.0), 0, 8).astype(np.int64)
    col = np.clip(np.floor((lon + 180.0) / 20.0), 0, 17).astype(np.int64)
    return 18 * row + col


def read_binned(path, levels):
    """The segments of one binned file whose level is wanted: (lat, lon, cell) each."""
    d = netCDF4.Dataset(path)
    d.set_auto_mask(False)
    size = float(d["Bin_size_in_minutes"][0]) / 60.0
    nx = int(d["N_bins_in_360_longitude_range"][0])
    first = d["Id_of_first_segment_in_a_bin"][:].astype(np.int64)
    nseg = d["N_segments_in_a_bin"][:].astype(np.int64)
    start = d["Id_of_first_point_in_a_segment"][:].astype(np.int64)
    if "Embedded_npts_levels_exit_entry_for_a_segment" in d.variables:
        info = d["Embedded_npts_levels_exit_entry_for_a_segment"][:].astype(np.int64)
        npts = info >> 9
        level = (info >> 6) & 7
    else:
        npts = d["N_points_for_a_segment"][:].astype(np.int64)
        level = d["Hierarchial_level_of_a_segment"][:].astype(np.int64)
    # offsets from the bin's south-west corner in 1/65535 of the bin, stored as signed shorts
    dx = d["Relative_longitude_from_SW_corner_of_bin"][:].astype(np.int64) & 0xFFFF
    dy = d["Relative_latitude_from_SW_corner_of_bin"][:].astype(np.int64) & 0xFFFF
    d.close()
    scale = size / 65535.0
    out = []
    want = np.isin(level, levels)
    for b in range(len(first)):
        if nseg[b] == 0:
            continue
        lon_sw = (b % nx) * size
        lat_sw = 90.0 - (b // nx + 1) * size
        if lon_sw >= 180.0:
            lon_sw -= 360.0
        # a bin lies in one cell (points on its east or north edge included)
        cell = int(cells_of(np.array([lat_sw + size / 2]), np.array([lon_sw + size / 2]))[0])
        for s in range(first[b], first[b] + nseg[b]):
            if not want[s] or npts[s] < 2:
                continue
            k = slice(start[s], start[s] + npts[s])
            out.append((lat_sw + dy[k] * scale, lon_sw + dx[k] * scale, cell))
    return out


def read_dcw_states(path, countries_txt, states_txt, spacing):
    """The state outlines of the countries on DCW_CONTINENTS, thinned to the spacing."""
    continent = {}
    with open(countries_txt) as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) >= 2:
                continent[parts[1]] = parts[0]
    codes = []
    with open(states_txt) as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) >= 2 and continent.get(parts[0]) in DCW_CONTINENTS:
                codes.append(parts[0] + parts[1])
    d = netCDF4.Dataset(path)
    d.set_auto_mask(False)
    out = []
    for code in codes:
        if code + "_lon" not in d.variables:
            continue
        vx, vy = d[code + "_lon"], d[code + "_lat"]
        x = vx[:].astype(np.int64)
        y = vy[:].astype(np.int64)
        gap = (x == 65535) | (y == 65535)  # the end of one polygon
        lon = vx.getncattr("min") + x / vx.getncattr("scale")
        lat = vy.getncattr("min") + y / vy.getncattr("scale")
        lon = np.where(lon > 180.0, lon - 360.0, lon)
        cuts = np.flatnonzero(gap)
        begin = 0
        for end in list(cuts) + [len(x)]:
            if end - begin >= 2:
                la, lo = lat[begin:end], lon[begin:end]
                if spacing > 0:
                    keep = [0]
                    for i in range(1, len(la)):
                        if abs(la[i] - la[keep[-1]]) >= spacing or abs(lo[i] - lo[keep[-1]]) >= spacing:
                            keep.append(i)
                    if keep[-1] != len(la) - 1:
                        keep.append(len(la) - 1)
                    la, lo = la[keep], lo[keep]
                if len(la) >= 2:
                    out.append((la, lo, None))
            begin = end + 1
    d.close()
    return out


def records(lines):
    """(cell, lat, lon) records of at most MAX_POINTS points, each starting in its cell (the
    bin's cell when given); a line leaving the cell or longer than a record goes on in a new
    record from its last point."""
    for lat, lon, cell in lines:
        lat = np.asarray(lat, dtype=np.float32)
        lon = np.asarray(lon, dtype=np.float32)
        n = len(lat)
        if cell is not None:
            cells = np.full(n, cell)
        else:
            cells = cells_of(lat.astype(np.float64), lon.astype(np.float64))
        runs = list(np.flatnonzero(cells[1:] != cells[:-1]) + 1) + [n]
        a = 0
        for b in runs:
            # points a..b-1 lie in one cell; point b, the first past it, closes the gap
            last = b if b < n else n - 1
            i = a
            while i < last:
                end = min(last, i + MAX_POINTS - 1)
                yield int(cells[a]), lat[i:end + 1], lon[i:end + 1]
                i = end
            a = b


def write_layer(folder, recs):
    os.makedirs(folder, exist_ok=True)
    files = {}
    for cell, lat, lon in recs:
        buf = files.setdefault(cell, bytearray())
        pts = np.empty(2 * len(lat), dtype=np.float32)
        pts[0::2] = lat
        pts[1::2] = lon
        buf += struct.pack("=i", len(lat))
        buf += pts.tobytes()
    for cell, buf in files.items():
        with open(os.path.join(folder, "%d.map" % (cell + 1)), "wb") as f:
            f.write(buf)
    return files.keys()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    maps = sys.argv[1]
    gshhg = sys.argv[2] if len(sys.argv) > 2 else GSHHG
    dcw = sys.argv[3] if len(sys.argv) > 3 else DCW
    dcw_dir = os.path.dirname(dcw)
    order = "lendian" if sys.byteorder == "little" else "bendian"
    tmp = maps + ".new"
    shutil.rmtree(tmp, ignore_errors=True)
    root = os.path.join(tmp, "binary", order)
    cache = {}
    for layer, (kind, levels) in LAYERS.items():
        os.makedirs(os.path.join(root, layer), exist_ok=True)
        with open(os.path.join(root, layer, ".name"), "w") as f:
            f.write(layer + "\n")
        for letter, res in RES:
            key = (kind, letter, levels)
            if key not in cache:
                cache[key] = read_binned(os.path.join(gshhg, "binned_%s_%s.nc" % (kind, letter)), levels)
            lines = list(cache[key])
            if layer == "RWDB2_Provincial_Borders":
                lines += read_dcw_states(dcw, os.path.join(dcw_dir, "dcw-countries.txt"),
                                         os.path.join(dcw_dir, "dcw-states.txt"), DCW_SPACING[res])
            write_layer(os.path.join(root, layer, res), records(lines))
        cache = {}
    with open(os.path.join(tmp, "RWDB2Panels.txt"), "w") as f:
        for cell in range(162):
            f.write("%d\n" % (cell + 1))
    # only the folders made here are replaced: the rest of the maps folder stays
    os.makedirs(maps, exist_ok=True)
    for name in ("binary", "RWDB2Panels.txt"):
        old = os.path.join(maps, name)
        if os.path.isdir(old):
            shutil.rmtree(old)
        elif os.path.exists(old):
            os.remove(old)
        os.rename(os.path.join(tmp, name), old)
    shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
