#!/usr/bin/env python3
"""Writes the fixtures of the terrain source pages under tests/data/terrain_page.

A small synthetic height grid is turned by gdal_translate into a USGS DEM (GDAL's USGSDEM
driver, a quarter degree at 46 N 11 E, 31 posts a side) and into one DTED level-0 cell
(N46 E011, 121 posts a side) under a DMED file written here. gdalinfo's corners and post
spacing of both files go to gdalinfo_corners.txt, one line a file:
  "name lower-left-lon lower-left-lat upper-right-lon upper-right-lat dlon dlat" (degrees),
gdalinfo's corners being the outer edges of the posts' cells, half a post outside the posts.
Needs gdal-bin; the tests read the committed files only.
"""
import json, os, shutil, subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'terrain_page')


def height(i, j):
    return 120 + 7 * i + 3 * j + (i * j) % 11


def translate(path, driver, lat0, lon0, n, size):
    asc = path + '.asc'
    with open(asc, 'w') as f:
        f.write(f'ncols {n}\nnrows {n}\nxllcenter {lon0}\nyllcenter {lat0}\n')
        f.write(f'cellsize {size / (n - 1)!r}\nNODATA_value -32767\n')
        for i in reversed(range(n)):
            f.write(' '.join(str(height(i, j)) for j in range(n)) + '\n')
    subprocess.run(['gdal_translate', '-q', '-of', driver, '-a_srs', 'EPSG:4326', asc, path], check=True,
                   stderr=subprocess.DEVNULL)
    os.remove(asc)
    if os.path.exists(path + '.aux.xml'):
        os.remove(path + '.aux.xml')


def corners(path):
    info = json.loads(subprocess.run(['gdalinfo', '-json', path], capture_output=True, text=True,
                                     check=True).stdout)
    # the corners from the geotransform and size: the same as gdalinfo's corner listing,
    # which prints them rounded to 7 decimals
    gt, (cols, rows) = info['geoTransform'], info['size']
    return [gt[0], gt[3] + rows * gt[5], gt[0] + cols * gt[1], gt[3], gt[1], -gt[5]]


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    os.makedirs(os.path.join(ROOT, 'dmed', 'DTED', 'E011'))
    dem = os.path.join(ROOT, 'n46e011.dem')
    translate(dem, 'USGSDEM', 46.0, 11.0, 31, 0.25)
    cell = os.path.join(ROOT, 'dmed', 'DTED', 'E011', 'N46.DT0')
    translate(cell, 'DTED', 46.0, 11.0, 121, 1.0)
    with open(os.path.join(ROOT, 'dmed', 'DMED'), 'w') as f:
        f.write('N46E011N46E011 LEVEL0 PAGE SET\n')
    with open(os.path.join(ROOT, 'gdalinfo_corners.txt'), 'w') as out:
        for name, path in (('n46e011.dem', dem), ('dmed/DTED/E011/N46.DT0', cell)):
            out.write(name + ' ' + ' '.join(repr(v) for v in corners(path)) + '\n')


if __name__ == '__main__':
    main()
