#!/usr/bin/python3
"""Makes the shapefile sets the reader and writer tests use, with GDAL's ogr2ogr and
shapelib's shpcreate/shpadd/dbfcreate/dbfadd, into tests/data/shapefile/. Run once; the
files are checked in.

  cities    Point, fields ID and CITY_NAME (a slash and trailing blanks, a blank value)
  buoys     MultiPoint "Buoys" of three points, a second MultiPoint
  lakes     Polygon "Big Lake" of two parts, fields NAME and AREA
  wide      Point, seven fields
  many      Point, 45 fields
  idname    shapelib: Point, fields id and name
  parts     shapelib: Polygon of 12 points, parts starting at 0 and 5
  empty     shapelib: Point set without record (index of 100 bytes)
  area1     GDAL: the polygon the writer tests write for Area1 with its attribute table
            (Name, Parent, Type, Time, Duration), for a byte comparison
"""
import csv
import os
import struct
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "data", "shapefile")
SEEDS = os.path.join(ROOT, "tests", "fuzz", "corpus", "QoUtShapefileRead")


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def from_csv(name, header, rows, geom_type):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, name + ".csv")
        with open(src, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["WKT"] + header)
            w.writerows(rows)
        for ext in ("shp", "shx", "dbf", "prj", "cpg"):
            p = os.path.join(OUT, name + "." + ext)
            if os.path.exists(p):
                os.remove(p)
        run("ogr2ogr", "-f", "ESRI Shapefile", os.path.join(OUT, name + ".shp"), src,
            "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO",
            "-nlt", geom_type, "-lco", "RESIZE=YES", "-lco", "ENCODING=")
        for ext in ("prj", "cpg"):
            p = os.path.join(OUT, name + "." + ext)
            if os.path.exists(p):
                os.remove(p)


def shapelib(name, kind, fields, records):
    """records: (points as [lon, lat, ...] with "+" between parts, values)"""
    base = os.path.join(OUT, name)
    run("shpcreate", base, kind)
    run("dbfcreate", base + ".dbf", *sum((["-s", f, "20"] for f in fields), []))
    for pts, vals in records:
        run("shpadd", base, *[str(p) for p in pts])
        run("dbfadd", base + ".dbf", *vals)


def area1():
    # the table as the exporter writes it: each field as wide as its value, names padded
    # with NUL bytes
    from_csv("area1", ["Name", "Parent", "Type", "Time", "Duration"], [
        ["POLYGON ((20 10,21 10,21 11,20 11,20 10))", "Area1", "Scenario1", "AreaTarget", "N/A",
         "0.000000000000"],
    ], "POLYGON")


def main():
    os.makedirs(OUT, exist_ok=True)
    from_csv("cities", ["ID", "CITY_NAME"], [
        ["POINT (-74.006 40.7128)", "1", "New York/NY   "],
        ["POINT (-0.1278 51.5074)", "2", "London"],
        ["POINT (139.6917 35.6895)", "3", "   "],
        ["POINT (151.2093 -33.8688)", "4", "Station"],
        ["POINT (149.13 -35.28)", "5", "Station"],
    ], "POINT")
    from_csv("buoys", ["NAME"], [
        ["MULTIPOINT ((-70.1 41.2),(-70.3 41.4),(-70.5 41.6))", "Buoys"],
        ["MULTIPOINT ((10 20),(11 21))", "Pair"],
    ], "MULTIPOINT")
    from_csv("lakes", ["NAME", "AREA"], [
        ["MULTIPOLYGON (((-80 40,-79 40,-79 41,-80 41,-80 40)),((-70 30,-69 30,-69 31,-70 30)))",
         "Big Lake", "2"],
    ], "MULTIPOLYGON")
    from_csv("wide", ["NAME", "F2", "F3", "F4", "F5", "F6", "F7"], [
        ["POINT (1 2)", "Site", "b", "c", "d", "e", "f", "g"],
    ], "POINT")
    from_csv("many", ["F%02d" % i for i in range(1, 46)], [
        ["POINT (3 4)"] + ["v%02d" % i for i in range(1, 46)],
    ], "POINT")
    shapelib("idname", "point", ["id", "name"], [([5, 6], ["1", "Alpha"]), ([7, 8], ["2", "Beta"])])
    shapelib("parts", "polygon", ["NAME"], [([0, 0, 0, 1, 1, 1, 1, 0, 0, 0, "+",
                                              5, 5, 5, 6, 6, 6, 7, 7, 7, 6, 6, 5, 5, 5],
                                             ["Twin"])])
    shapelib("empty", "point", ["NAME"], [])
    area1()
    # the fuzz seeds: each set as the harness reads it (two lengths, .shp, .shx, .dbf)
    os.makedirs(SEEDS, exist_ok=True)
    for name in ("cities", "buoys", "lakes", "wide", "many", "idname", "parts", "empty"):
        parts = [open(os.path.join(OUT, name + ext), "rb").read() for ext in (".shp", ".shx", ".dbf")]
        with open(os.path.join(SEEDS, name), "wb") as f:
            f.write(struct.pack("<II", len(parts[0]), len(parts[1])) + b"".join(parts))


if __name__ == "__main__":
    main()
