#!/usr/bin/python3
"""Writes the GeoTIFF fixtures of the texture converter's reader with GDAL (python3-gdal) and
their reference: GDAL's own reading of the pixels and pyproj's inverse of the corners to the
projected system's own geographic datum, and the box-filtered tiles of a synthetic texture
image computed with numpy.

    make_geotiff_fixtures.py tests/data/maps/geotiff

Writes <dir>/*.tif and <dir>/reference.txt:
    file <name> accept <w> <h> <channels> <pixel bytes in hex>
    corner <name> <column> <row> <lat deg> <lon deg>
    file <name> refuse
    texel <layout> <slot> <row> <col> <r> <g> <b>
"""
import os
import sys

import numpy as np
import pyproj
from osgeo import gdal, osr

gdal.UseExceptions()


def pattern(h, w, c, seed):
    i, j = np.mgrid[0:h, 0:w]
    bands = [((i * (7 + k) + j * (13 + 2 * k) + seed * (k + 1) + (i * j) % 17) % 256) for k in range(c)]
    return np.stack(bands, axis=-1).astype(np.uint8)


def write(path, arr, srs, ullr, options=(), dtype=gdal.GDT_Byte, photometric=None):
    h, w, c = arr.shape
    mem = gdal.GetDriverByName("MEM").Create("", w, h, c, dtype)
    for k in range(c):
        mem.GetRasterBand(k + 1).WriteArray(arr[:, :, k])
    opts = list(options)
    if photometric:
        opts.append("PHOTOMETRIC=" + photometric)
    tmp = path + ".plain.tif"
    gdal.GetDriverByName("GTiff").CreateCopy(tmp, mem, options=opts + ["COMPRESS=NONE"])
    # the fixtures are made the way users make them: gdal_translate -a_srs -a_ullr
    gdal.Translate(path, tmp, outputSRS=srs, outputBounds=list(ullr), creationOptions=opts)
    os.remove(tmp)
    os.remove(path + ".aux.xml") if os.path.exists(path + ".aux.xml") else None


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tests/data/maps/geotiff"
    os.makedirs(out, exist_ok=True)
    lines = []
    accepted = [
        # name, srs, ulx, uly, lrx, lry, channels, width, height
        ("utm11n_rgb", "EPSG:32611", 220000.0, 4600000.0, 780000.0, 4000000.0, 3, 14, 10),
        ("utm11s_grey", "EPSG:32711", 230000.0, 6500000.0, 790000.0, 5900000.0, 1, 8, 6),
        ("utm10n_nad83_rgb", "EPSG:26910", 450000.0, 5300000.0, 550000.0, 5200000.0, 3, 5, 4),
        ("utm11n_nad27_rgb", "EPSG:26711", 200000.0, 3900000.0, 780000.0, 3500000.0, 3, 6, 6),
        ("wgs84_grey", "EPSG:4326", -10.0, 50.0, 5.0, 40.0, 1, 6, 4),
    ]
    for seed, (name, srs, ulx, uly, lrx, lry, c, w, h) in enumerate(accepted):
        path = os.path.join(out, name + ".tif")
        arr = pattern(h, w, c, seed)
        write(path, arr, srs, (ulx, uly, lrx, lry), photometric="RGB" if c == 3 else "MINISBLACK")
        ds = gdal.Open(path)
        got = np.stack([ds.GetRasterBand(k + 1).ReadAsArray() for k in range(ds.RasterCount)], axis=-1)
        lines.append("file %s accept %d %d %d %s" % (name, ds.RasterXSize, ds.RasterYSize, ds.RasterCount,
                                                    got.astype(np.uint8).tobytes().hex()))
        crs = pyproj.CRS(srs)
        corners = [(0, 0, ulx, uly), (0, h, ulx, lry), (w, h, lrx, lry), (w, 0, lrx, uly)]
        if crs.is_projected:
            t = pyproj.Transformer.from_crs(crs, crs.geodetic_crs, always_xy=True)
            for col, row, x, y in corners:
                lon, lat = t.transform(x, y)
                lines.append("corner %s %d %d %.12f %.12f" % (name, col, row, lat, lon))
        else:
            for col, row, x, y in corners:
                lines.append("corner %s %d %d %.12f %.12f" % (name, col, row, y, x))
    refused = [
        ("web_mercator", "EPSG:3857", {}),
        ("user_defined", "+proj=tmerc +lat_0=0 +lon_0=-117 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=300 +units=m",
         {}),
        ("rgba", "EPSG:32611", {"bands": 4, "photometric": "RGB", "options": ["ALPHA=YES"]}),
        ("rgb16", "EPSG:32611", {"dtype": gdal.GDT_UInt16}),
        ("planar2", "EPSG:32611", {"options": ["INTERLEAVE=BAND"]}),
        ("tiled", "EPSG:32611", {"options": ["TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"]}),
    ]
    for name, srs, o in refused:
        path = os.path.join(out, name + ".tif")
        bands = o.get("bands", 3)
        arr = pattern(8, 8, bands, 7)
        if o.get("dtype") == gdal.GDT_UInt16:
            arr = arr.astype(np.uint16) * 257
        ullr = (300000.0, 4500000.0, 380000.0, 4420000.0) if srs != "EPSG:3857" else (-1e6, 5e6, -9e5, 4.9e6)
        write(path, arr, srs, ullr, o.get("options", ()), o.get("dtype", gdal.GDT_Byte), o.get("photometric", "RGB"))
        lines.append("file %s refuse" % name)

    # texture tiles of a 1024-pixel image: the box filter of the plain layout from numpy
    w = 1024
    img = pattern(w, w, 3, 3)
    rng = np.random.default_rng(53)

    def box(a, f):
        s = a.reshape(a.shape[0] // f, f, a.shape[1] // f, f, 3).astype(np.int64).sum(axis=(1, 3))
        return s

    def tile(row, col, size):
        f = size // 256
        t = (box(img[row:row + size, col:col + size], f) >> (2 * int(np.log2(f)))) if f > 1 else \
            img[row:row + size, col:col + size]
        return t[::-1]  # bottom row first

    # tile 2 the lower-left quarter, 3 its lower-left quarter, 6 its upper-left, 7 the lower-right
    # quarter, 21 (the last) the image's upper-left 256 pixels
    tiles = {1: tile(0, 0, 1024), 2: tile(512, 0, 512), 3: tile(768, 0, 256), 6: tile(512, 0, 256),
             7: tile(512, 512, 512), 21: tile(0, 0, 256)}
    for slot, t in tiles.items():
        for _ in range(40):
            r, c = rng.integers(0, 256, 2)
            lines.append("texel txm %d %d %d %d %d %d" % (slot, r, c, *t[r, c]))
    # the mipmap block: level 128, top row first, averages of 2 x 2 blocks of the root tile
    root = tiles[1][::-1].astype(np.int64)
    lvl = root.reshape(128, 2, 128, 2, 3).sum(axis=(1, 3)) // 4
    for _ in range(20):
        r, c = rng.integers(2, 128, 2)  # clear of the mark in bytes 255 to 262
        lines.append("texel txm 0 %d %d %d %d %d" % (r, c, *lvl[r, c]))
    with open(os.path.join(out, "reference.txt"), "w") as f:
        f.write("# made by tools/make_geotiff_fixtures.py (GDAL %s, PROJ %s)\n" % (gdal.__version__,
                                                                                 pyproj.proj_version_str))
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
