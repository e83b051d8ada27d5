#!/usr/bin/python3
"""Makes the inputs of the image converter tests with GDAL into tests/data/imgconv/: a
synthetic 64 x 32 RGB raster as a PPM with its ".pos" file, as a GeoTIFF placed by
gdal_translate -a_ullr -a_srs EPSG:4326, whose corners gdalinfo reports into corners.txt
(south west north east), and as a plain TIFF without geo-reference (plain.tif) placed by its
".pos" file; its first band alone as a grey GeoTIFF in tests/data/imgconv-grey/ (a folder of
its own, so the other tests' folder scan is unchanged). Run once; the files are checked in."""
import json
import os
import subprocess
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "imgconv")
GREY = OUT + "-grey"
W, H = 64, 32
SOUTH, WEST, NORTH, EAST = 10.0, 20.0, 18.0, 36.0


def main():
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(GREY, exist_ok=True)
    pixels = bytearray()
    for y in range(H):
        for x in range(W):
            pixels += bytes(((x * 4) % 256, (y * 8) % 256, (x * y) % 256))
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "coast.ppm")
        with open(raw, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (W, H) + bytes(pixels))
        # GDAL writes both inputs from the same raster
        subprocess.run(["gdal_translate", "-q", "-of", "PNM", raw, os.path.join(OUT, "coast.ppm")], check=True)
        subprocess.run(["gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:4326",
                        "-a_ullr", str(WEST), str(NORTH), str(EAST), str(SOUTH), raw,
                        os.path.join(OUT, "geo.tif")], check=True)
        subprocess.run(["gdal_translate", "-q", "-of", "GTiff", "-co", "PROFILE=BASELINE", raw,
                        os.path.join(OUT, "plain.tif")], check=True)
        subprocess.run(["gdal_translate", "-q", "-of", "GTiff", "-b", "1", "-a_srs", "EPSG:4326",
                        "-a_ullr", str(WEST), str(NORTH), str(EAST), str(SOUTH), raw,
                        os.path.join(GREY, "grey.tif")], check=True)
    for junk in ("coast.ppm.aux.xml", "geo.tif.aux.xml", "plain.tif.aux.xml", "../imgconv-grey/grey.tif.aux.xml"):
        p = os.path.join(OUT, junk)
        if os.path.exists(p):
            os.remove(p)
    with open(os.path.join(OUT, "coast.pos"), "w") as f:
        f.write("%lf %lf %lf %lf\n" % (SOUTH, WEST, NORTH, EAST))
    with open(os.path.join(OUT, "plain.pos"), "w") as f:
        f.write("%lf %lf %lf %lf\n" % (-5.0, 100.0, 5.0, 120.0))
    info = json.loads(subprocess.run(["gdalinfo", "-json", os.path.join(OUT, "geo.tif")], check=True,
                                     capture_output=True, text=True).stdout)
    c = info["cornerCoordinates"]
    with open(os.path.join(OUT, "corners.txt"), "w") as f:
        f.write("%.9f %.9f %.9f %.9f\n" % (c["lowerLeft"][1], c["upperLeft"][0], c["upperRight"][1], c["lowerRight"][0]))


if __name__ == "__main__":
    main()
