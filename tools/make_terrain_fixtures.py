#!/usr/bin/env python3
"""Writes the terrain test fixtures under tests/data/terrain.

A synthetic height field (a smooth surface with a ridge, a pit below sea level,
one post of -12 m and a few void posts) is written as ASCII grids and turned
into DTED cells by gdal_translate (GDAL's DTED driver): level 0 for most tests,
and one cell at levels 1 and 2, kept gzipped (the tests unpack them); the DMED
files are written here. Reference post values are read back with gdallocationinfo,
and reference heights at random points are computed here by bilinear
interpolation with the 0.0001-step shift. Needs gdal-bin; tests do not.
"""
import gzip, math, os, random, shutil, struct, subprocess, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'terrain')
VOID = -32767


def height(lat, lon):
    h = 400 + 250 * math.sin(math.radians(lat * 90)) * math.cos(math.radians(lon * 70))
    h += 900 * math.exp(-((lon - 10.55) / 0.04) ** 2)          # a north-south ridge
    h -= 1100 * math.exp(-((lat - 45.3) ** 2 + (lon - 10.3) ** 2) / 0.004)  # a pit below sea level
    return int(round(h))


def cell_posts(lat0, lon0, rows, cols):
    """posts[i][j], i from the south, j from the west."""
    p = [[height(lat0 + i / (rows - 1), lon0 + j / (cols - 1)) for j in range(cols)]
         for i in range(rows)]
    if (lat0, lon0) == (45, 10):
        p[10][10] = -12
        for i, j in ((60, 60), (60, 61), (61, 60), (61, 61), (30, 90)):
            p[i][j] = VOID
    return p


def write_cell(path, lat0, lon0, rows, cols, driver='DTED'):
    posts = cell_posts(lat0, lon0, rows, cols)
    asc = path + '.asc'
    with open(asc, 'w') as f:
        f.write(f'ncols {cols}\nnrows {rows}\nxllcenter {lon0}\nyllcenter {lat0}\n')
        f.write(f'dx {1 / (cols - 1)!r}\ndy {1 / (rows - 1)!r}\nNODATA_value {VOID}\n')
        for i in reversed(range(rows)):
            f.write(' '.join(str(v) for v in posts[i]) + '\n')
    subprocess.run(['gdal_translate', '-q', '-of', driver, '-a_srs', 'EPSG:4326', asc, path], check=True,
                   stderr=subprocess.DEVNULL)
    os.remove(asc)
    for extra in (path + '.aux.xml',):
        if os.path.exists(extra):
            os.remove(extra)
    return posts


def location_values(path, pixels):
    """gdallocationinfo's values at (pixel, line) pairs."""
    text = ''.join(f'{x} {y}\n' for x, y in pixels)
    out = subprocess.run(['gdallocationinfo', '-valonly', path], input=text, capture_output=True,
                         text=True, check=True).stdout.split()
    return [int(float(v)) for v in out]


def bilinear(posts, lat0, lon0, dlat, dlon, lat, lon):
    rows, cols = len(posts), len(posts[0])
    u = (lat - lat0) / dlat - 0.0001
    v = (lon - lon0) / dlon - 0.0001
    i, j = max(int(u), 0), max(int(v), 0)
    fu, fv = max(u - i, 0.0), max(v - j, 0.0)
    terms = [((1 - fu) * (1 - fv), i, j), ((1 - fu) * fv, i, j + 1), (fu * (1 - fv), i + 1, j),
             (fu * fv, i + 1, j + 1)]
    s = w = 0.0
    for wt, r, c in terms:
        if wt <= 0 or r >= rows or c >= cols or posts[r][c] < -12000:
            continue
        s += wt * posts[r][c]
        w += wt
    return None if w <= 0 else s / w


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)
    upper = os.path.join(ROOT, 'nima')
    lower = os.path.join(ROOT, 'nima_lower')
    cells = {}
    for lat0, lon0, cols in ((45, 10, 121), (45, 11, 121), (49, 10, 121), (50, 10, 61)):
        d = os.path.join(upper, 'DTED', f'E{lon0:03d}')
        os.makedirs(d, exist_ok=True)
        path = os.path.join(d, f'N{lat0:02d}.DT0')
        cells[(lat0, lon0)] = (path, write_cell(path, lat0, lon0, 121, cols))
    with open(os.path.join(upper, 'DMED'), 'w') as f:
        f.write('N45E010N50E011 LEVEL0 TEST SET\n')
    d = os.path.join(lower, 'dted', 'e010')
    os.makedirs(d)
    shutil.copy(cells[(45, 10)][0], os.path.join(d, 'n45.dt0'))
    with open(os.path.join(lower, 'dmed'), 'w') as f:
        f.write('n45e010n45e010\n')
    with open(os.path.join(ROOT, 'dmed_no_letters'), 'w') as f:
        f.write('0123456789012345678901234567890N45E010N45E010\n')

    # a USGS DEM of the same degree square by GDAL's USGSDEM driver
    dem = os.path.join(ROOT, 'n45e010.dem')
    write_cell(dem, 45, 10, 121, 121, 'USGSDEM')
    cells[(0, 0)] = (dem, cell_posts(45, 10, 121, 121))

    # post values by gdallocationinfo: "lat0 lon0 i j value", i from the south (0 0: the DEM)
    rnd = random.Random(51)
    with open(os.path.join(ROOT, 'posts_gdal.txt'), 'w') as out:
        for (lat0, lon0), (path, posts) in sorted(cells.items()):
            rows, cols = len(posts), len(posts[0])
            picks = sorted({0, rows - 1, 10, 30, 60, 61} | {rnd.randrange(rows) for _ in range(4)})
            pcols = sorted({0, cols - 1, 10, 60} | {rnd.randrange(cols) for _ in range(4)})
            pix = [(j, rows - 1 - i) for i in picks for j in range(cols)]
            pix += [(j, rows - 1 - i) for j in pcols for i in range(rows)]
            for (j, line), val in zip(pix, location_values(path, pix)):
                i = rows - 1 - line
                if val != posts[i][j]:
                    sys.exit(f'{path}: gdal reads {val} at {i},{j}, written {posts[i][j]}')
                out.write(f'{lat0} {lon0} {i} {j} {val}\n')

    # heights at random points of cell N45 E010 (degrees), void-aware bilinear with the shift
    rnd = random.Random(4510)
    path, posts = cells[(45, 10)]
    with open(os.path.join(ROOT, 'heights_n45e010.txt'), 'w') as out:
        n = 0
        while n < 200:
            lat, lon = 45 + rnd.random() * 0.999, 10 + rnd.random() * 0.999
            h = bilinear(posts, 45.0, 10.0, 1 / 120, 1 / 120, lat, lon)
            if h is None:
                continue
            out.write(f'{lat!r} {lon!r} {h!r}\n')
            n += 1
        # points around the voids
        for lat, lon in ((45.5 + 0.5 / 120, 10.5 + 0.5 / 120), (45.5 + 0.3 / 120, 10.5 - 0.4 / 120)):
            h = bilinear(posts, 45.0, 10.0, 1 / 120, 1 / 120, lat, lon)
            out.write(f'{lat!r} {lon!r} {"void" if h is None else repr(h)}\n')
    write_muse_and_tiles(random.Random(13))
    write_horizon()
    write_finer_levels(random.Random(12))


def write_finer_levels(rnd):
    """Cell N45 E010 at levels 1 and 2 (1201 and 3601 posts a side) through GDAL's driver,
    gzipped. The reference holds two whole rows and two whole columns, one line each
    ("R i v..." from the south, "C j v..." from the west), then "P i j v" posts at random,
    all read back by gdallocationinfo, and "H lat lon h" heights at random points."""
    d = os.path.join(ROOT, 'levels')
    os.makedirs(d)
    for level, n in ((1, 1201), (2, 3601)):
        tmp = os.path.join(d, f'N45.DT{level}')
        posts = write_cell(tmp, 45, 10, n, n)
        rows, cols = (0, n // 2 + 7), (n - 1, n // 3)
        points = [(rnd.randrange(n), rnd.randrange(n)) for _ in range(400)]
        with open(os.path.join(d, f'n45e010_l{level}.txt'), 'w') as out:
            for i in rows:
                vals = location_values(tmp, [(j, n - 1 - i) for j in range(n)])
                if vals != posts[i]:
                    sys.exit(f'{tmp}: gdal reads row {i} otherwise')
                out.write(f'R {i} ' + ' '.join(map(str, vals)) + '\n')
            for j in cols:
                vals = location_values(tmp, [(j, n - 1 - i) for i in range(n)])
                if vals != [posts[i][j] for i in range(n)]:
                    sys.exit(f'{tmp}: gdal reads column {j} otherwise')
                out.write(f'C {j} ' + ' '.join(map(str, vals)) + '\n')
            vals = location_values(tmp, [(j, n - 1 - i) for i, j in points])
            for (i, j), v in zip(points, vals):
                if v != posts[i][j]:
                    sys.exit(f'{tmp}: gdal reads {v} at {i},{j}, written {posts[i][j]}')
                out.write(f'P {i} {j} {v}\n')
            k = 0
            while k < 100:
                lat, lon = 45 + rnd.random() * 0.999, 10 + rnd.random() * 0.999
                h = bilinear(posts, 45.0, 10.0, 1 / (n - 1), 1 / (n - 1), lat, lon)
                if h is None:
                    continue
                out.write(f'H {lat!r} {lon!r} {h!r}\n')
                k += 1
        with open(tmp, 'rb') as f, gzip.GzipFile(tmp + '.gz', 'wb', mtime=0) as g:
            g.write(f.read())
        os.remove(tmp)


def write_muse_and_tiles(rnd):
    """Formats no peer writes, laid out here byte by byte from the same height field."""
    # MUSE raster: 45..45.5 N, 10..10.5 E at 30", little-endian
    cols = rows = 61
    head = bytearray(1024)
    struct.pack_into('<I', head, 2, 80000000)
    struct.pack_into('<4d', head, 74, 10.0, 10.5, 45.0, 45.5)
    struct.pack_into('<2i', head, 184, cols, rows)
    posts = [[height(45 + i / 120, 10 + j / 120) for j in range(cols)] for i in range(rows)]
    posts[5][7] = -12
    with open(os.path.join(ROOT, 'muse.dte'), 'wb') as f:
        f.write(head)
        for i in range(rows):
            f.write(struct.pack(f'<{cols}h', *posts[i]))
    with open(os.path.join(ROOT, 'muse_heights.txt'), 'w') as out:
        for _ in range(50):
            lat, lon = 45 + rnd.random() * 0.49, 10 + rnd.random() * 0.49
            out.write(f'{lat!r} {lon!r} {bilinear(posts, 45.0, 10.0, 1 / 120, 1 / 120, lat, lon)!r}\n')
    # world-terrain tiles: 45..46 N, 10..11 E, 30" posts, 0.5 degree tiles named row-column
    # from the north-west; each tile's south and east edges one spacing beyond its last post
    d = os.path.join(ROOT, 'world')
    os.makedirs(d)
    with open(os.path.join(ROOT, 'world.hdr'), 'w') as f:
        f.write('46 45 10 11 30 0.5\n')
    n = 60
    for tr in range(2):
        for tc in range(2):
            north, west = 46 - 0.5 * tr, 10 + 0.5 * tc
            hdr = bytearray(72)
            struct.pack_into('>2i', hdr, 8, n, n)
            struct.pack_into('>4d', hdr, 40, north, north - 0.5, west + 0.5, west)
            body = b''.join(struct.pack(f'>{n}h', *[height(north - r / 120, west + c / 120)
                                                    for c in range(n)]) for r in range(n))
            with gzip.GzipFile(os.path.join(d, f'{tr}-{tc}.gz'), 'wb', mtime=0) as f:
                f.write(bytes(hdr) + body)
    grid = [[height(45 + i / 120, 10 + j / 120) for j in range(121)] for i in range(121)]
    with open(os.path.join(ROOT, 'world_heights.txt'), 'w') as out:
        for _ in range(50):
            lat, lon = 45.01 + rnd.random() * 0.97, 10 + rnd.random() * 0.98
            out.write(f'{lat!r} {lon!r} {bilinear(grid, 45.0, 10.0, 1 / 120, 1 / 120, lat, lon)!r}\n')


def write_horizon():
    """The terrain horizon of a site over the DMED set's cells, walked as the program walks it:
    great-circle steps of one post spacing out to 1.2 degrees of latitude, heights by the
    shifted bilinear interpolation of the posts (void and absent posts as 0 m)."""
    deg = math.pi / 180
    R, sensor = 6378137.0, 2.0
    lat0, lon0 = 45.5 * deg, 10.45 * deg
    half, first = 0.020943951023931952, 4.759988869075445e-06
    cells = {(45, 10): cell_posts(45, 10, 121, 121), (45, 11): cell_posts(45, 11, 121, 121)}
    sp = 1 / 120

    def post(a, b):  # lattice indices from (0 N, 0 E) at 30 arc-seconds
        la, lo = a // 120, b // 120
        for (cla, clo), p in cells.items():
            i, j = a - cla * 120, b - clo * 120
            if 0 <= i <= 120 and 0 <= j <= 120:
                v = p[i][j]
                return 0 if v < -12000 else v
        return 0

    gs = math.floor(((lat0 - half) / deg) / sp + 0.0001) * sp
    maxa = half / math.cos(lat0)
    gw = math.floor(((lon0 - maxa) / deg) / sp + 0.0001) * sp
    a0, b0 = round(gs * 120), round(gw * 120)
    dl = sp * deg

    def h(lat, lon):
        u = (lat - gs * deg) / dl - 0.0001
        v = (lon - gw * deg) / dl - 0.0001
        i, j = max(int(u), 0), max(int(v), 0)
        fu, fv = max(u - i, 0.0), max(v - j, 0.0)
        return ((1 - fu) * (1 - fv) * post(a0 + i, b0 + j) + (1 - fu) * fv * post(a0 + i, b0 + j + 1) +
                fu * (1 - fv) * post(a0 + i + 1, b0 + j) + fu * fv * post(a0 + i + 1, b0 + j + 1))

    site = h(lat0, lon0)
    r0 = R + sensor + site
    step = min(math.sqrt(dl * dl), 0.000145444104332859)
    psis = []
    psi = first
    while psi <= maxa:
        psis.append(psi)
        psi += step
    u = (math.cos(lat0) * math.cos(lon0), math.cos(lat0) * math.sin(lon0), math.sin(lat0))
    north = (-math.sin(lat0) * math.cos(lon0), -math.sin(lat0) * math.sin(lon0), math.cos(lat0))
    east = (-math.sin(lon0), math.cos(lon0), 0.0)
    with open(os.path.join(ROOT, 'horizon_n45e010.txt'), 'w') as out:
        out.write(f'{site!r}\n')
        for k in range(0, 361, 5):
            az = k * 2 * math.pi / 360
            d3 = [north[i] * math.cos(az) + east[i] * math.sin(az) for i in range(3)]
            best = None
            for n, ps in enumerate([first] + psis):
                x = [u[i] * math.cos(ps) + d3[i] * math.sin(ps) for i in range(3)]
                plat = math.atan(x[2] / math.sqrt(x[0] ** 2 + x[1] ** 2))
                plon = math.atan2(x[1], x[0])
                r = R + h(plat, plon)
                d = math.sqrt(r * r + r0 * r0 - 2 * r0 * r * math.cos(ps))
                if n == 0 and abs(r - r0) < 0.5:
                    el = 0.0
                else:
                    el = math.asin((r * math.cos(ps) - r0) / d)
                best = el if best is None else max(best, el)
            out.write(f'{k} {best!r}\n')


if __name__ == '__main__':
    main()
