#!/usr/bin/python3
"""Writes the sample catalogue databases under data/PyxData/Databases from public data.

Run once with Debian's python3 (python3-casacore), from the top of the tree:
    /usr/bin/python3 tools/make_catalog_databases.py

Sources:
- Satellite: the element sets of the 2006 revised SGP4 verification set
  (tests/data/astro/sgp4/SGP4-VER.TLE); common names from its comment lines; apogee,
  perigee and period from the mean motion and eccentricity (WGS-72), the international
  number from the designator of line 1. Companion files: the set's verification notes
  (".sdn") and its epoch elements (".sde"); the element sets themselves (".tce").
- Facility: the radio observatory table of casacore-data-observatories (WGS84 positions).
- City: the principal places of the time zones in tzdata's zone1970.tab (public domain);
  that table gives no population or capital status, so every city is a populated place
  (Type 1) with no population. Its combo search lists (".cdc") come from its own records.
- Star: the Bright Star Catalogue, 5th revised edition, as xplanet ships it
  (/usr/share/xplanet/stars/BSC: declination, right ascension, magnitude, name, HR, HD and SAO
  numbers);
  its names give the names file (".bn"): the Bayer name and the Flamsteed name of a star.
The satellite database's combo search lists (".sdc") are made from its own records.
A number keeps as many decimals as its column holds; one that does not fit even without them
refuses its record (said on the standard error). Names longer than their column are shortened.
"""
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "PyxData", "Databases")
TLE = os.path.join(ROOT, "tests", "data", "astro", "sgp4", "SGP4-VER.TLE")

MU = 398600.8  # km^3/s^2, WGS-72
RE = 6378.135  # km


class Refused(Exception):
    """A record whose value does not fit its column: left out rather than written cut."""


def col(text, width, right=False):
    """A text column: names longer than the column lose their end."""
    text = str(text)[:width]
    return text.rjust(width) if right else text.ljust(width)


def num(value, width, what, decimals=None):
    """A number column: the number with its decimals, or rounded to as many as the column
    holds, or the record refused; never cut."""
    texts = [str(value)] if decimals is None else ["%.*f" % (d, value) for d in range(decimals, -1, -1)]
    for text in texts:
        if len(text) <= width:
            return text.rjust(width)
    raise Refused("%s %s does not fit its %d columns" % (what, texts[0], width))


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode, newline="") as f:
        f.write(text)


# ---------------------------------------------------------------- satellites

def satellites():
    lines = open(TLE).read().splitlines()
    sets, name, notes = [], None, []
    for line in lines:
        if line.startswith("#"):
            m = re.match(r"#\s{3}(\S.*?)\s*#+\s*(.*)$", line)
            if m:
                name, notes = m.group(1).strip(), [m.group(2).strip()]
            else:
                m = re.match(r"#\s*#+\s*(.*)$", line)
                if m and m.group(1).strip() and "Verification" not in line:
                    notes.append(m.group(1).strip())
            continue
        if line.startswith("1 "):
            l1 = line[:69]
        elif line.startswith("2 "):
            sets.append((l1, line[:69], name, [n for n in notes if n]))
            name, notes = None, []
    return sets


def intl_number(l1):
    d = l1[9:17].strip()
    if len(d) < 5 or not d[:5].isdigit():
        return ""
    yy = int(d[:2])
    return "%d-%s%s" % (1900 + yy if yy >= 57 else 2000 + yy, d[2:5], d[5:])


def with_sum(line):
    """The line with column 69 set to its check sum: the digits added up, a minus sign counting 1."""
    total = sum(int(c) if c.isdigit() else 1 if c == "-" else 0 for c in line[:68])
    return line[:68] + str(total % 10)


# the choice fields of the satellite schema (Schemas/Satellite.db: SearchType 2) with their
# places in a record; Status has fixed choices and no list
COMBO_FIELDS = [("Owner", 46, 10), ("Mission", 56, 10), ("Launch Site", 66, 3)]
# those of the city schema (Schemas/City.db)
CITY_COMBO_FIELDS = [("Country", 37, 24), ("Type", 80, 1)]


def combo_lists(records, fields=COMBO_FIELDS):
    """The combo search lists of the records: one block per choice field, its values sorted and
    each once. A block is named by its field's name, one word; a field named by more words
    gets no block, since its name cannot be read back as one."""
    out = ["BEGIN GdComboSearchList\n"]
    for name, offset, length in fields:
        if " " in name:
            continue
        values = sorted({r[offset:offset + length].strip() for r in records} - {""})
        out.append("BEGIN %s\n" % name)
        out.extend("%s\n" % v for v in values)
        out.append("END %s\n" % name)
    out.append("END GdComboSearchList\n")
    return "".join(out)


def main_sat():
    sets = satellites()
    seen = {}
    for l1, l2, name, notes in sets:
        ssc = int(l1[2:7])
        if ssc not in seen:
            seen[ssc] = (l1, l2, name, notes)
    main, sdn, sde, tce = [], [], [], []
    for ssc in sorted(seen):
        l1, l2, name, notes = seen[ssc]
        inc = float(l2[8:16])
        ecc = float("0." + l2[26:33].strip())
        n = float(l2[52:63])  # rev/day
        a = (MU / (n * 2 * math.pi / 86400.0) ** 2) ** (1.0 / 3.0)
        apo, per = a * (1 + ecc) - RE, a * (1 - ecc) - RE
        period = 1440.0 / n
        geo = ""
        try:
            rec = (col("%05d" % ssc, 5) + col(name or ("SSC %05d" % ssc), 15) + " " * 15 +
                   col(intl_number(l1), 11) + col("", 10) + col("", 10) + col("", 3) + col("", 8) +
                   col("", 4) + col("", 20) + col("", 4) + col("", 8) + num(apo, 6, "apogee", 0) +
                   num(per, 5, "perigee", 0) + num(period, 7, "period", 2) +
                   num(inc, 5, "inclination", 1) + col(geo, 5, True) + col("", 8) + col("", 10))
        except Refused as why:
            print("satellite %05d refused: %s" % (ssc, why), file=sys.stderr)
            continue
        assert len(rec) == 159, len(rec)
        main.append(rec)
        for note in notes or ["verification set"]:
            sdn.append(col("%05d" % ssc, 5) + " " + col(note, 64) + "\n")
        sde.append(col("%05d" % ssc, 5) + " " + col(l1[18:32], 14) + " " + col("%.8f" % n, 12, True) + " " +
                   col("%.7f" % ecc, 9) + " " + col(l1[53:61].strip(), 10) + "\n")
    for l1, l2, name, notes in sets:
        # a few of the verification cases were edited by hand and keep stale check sums; the
        # database's own copy carries the sums its lines add up to
        tce.append(with_sum(l1) + "\n" + with_sum(l2) + "\n")
    d = os.path.join(OUT, "Satellite")
    write(os.path.join(d, "pyxAllTLE.sd"), "".join(main))
    write(os.path.join(d, "pyxAllTLE.sdn"), "".join(sdn))
    write(os.path.join(d, "pyxAllTLE.sde"), "".join(sde))
    write(os.path.join(d, "pyxAllTLE.tce"), "".join(tce))
    write(os.path.join(d, "pyxAllTLE.sdc"), combo_lists(main))
    # the update status of the set, which the close-approach commands look for beside it
    write(os.path.join(d, "pyxAllTLE.gd"), "BEGIN DatabaseUpdate\n    LASTUPDATE 2006-06-26\nEND DatabaseUpdate\n")
    return len(main)


# ---------------------------------------------------------------- facilities

def facilities():
    import casacore.tables as t
    tb = t.table("/usr/share/casacore/data/geodetic/Observatories", ack=False)
    rows = []
    for i in range(tb.nrows()):
        rows.append((tb.getcell("Name", i), tb.getcell("Lat", i), tb.getcell("Long", i),
                     tb.getcell("Height", i), tb.getcell("Source", i)))
    out = []
    for k, (name, lat, lon, h, src) in enumerate(sorted(rows), 1):
        out.append(col("%06d" % k, 6) + col(name, 24) + num(lat, 11, "latitude", 6) +
                   num(lon, 12, "longitude", 6) + num(h, 9, "altitude", 1) + " " + col(src, 20) + "\n")
    write(os.path.join(OUT, "Facility", "Facility.fd"), "".join(out))
    return len(out)


# ---------------------------------------------------------------- cities

def dms(text, deg_digits):
    sign = -1 if text[0] == "-" else 1
    t = text[1:]
    d = int(t[:deg_digits])
    m = int(t[deg_digits:deg_digits + 2])
    s = int(t[deg_digits + 2:deg_digits + 4]) if len(t) > deg_digits + 2 else 0
    return sign * (d + m / 60.0 + s / 3600.0)


def cities():
    zi = "/usr/share/zoneinfo"
    countries = {}
    for line in open(os.path.join(zi, "iso3166.tab"), encoding="utf-8"):
        if not line.startswith("#"):
            c, n = line.rstrip("\n").split("\t")
            countries[c] = n
    rows = []
    for line in open(os.path.join(zi, "zone1970.tab"), encoding="utf-8"):
        if line.startswith("#"):
            continue
        cc, coord, tz = line.rstrip("\n").split("\t")[:3]
        m = re.match(r"([+-]\d+)([+-]\d+)$", coord)
        lat = dms(m.group(1), 2)
        lon = dms(m.group(2), 3)
        city = tz.split("/")[-1].replace("_", " ")
        rows.append((city, countries.get(cc.split(",")[0], cc), lat, lon))
    rows = [r for r in rows if all(ord(ch) < 128 for ch in r[0] + r[1])]
    rows = rows[::8][:40]
    out = []
    for k, (city, country, lat, lon) in enumerate(rows, 1):
        out.append(col("%07d" % k, 7) + col(city, 30) + col(country, 24) + num(lat, 9, "latitude", 4) +
                   num(lon, 10, "longitude", 4) + "1" + col("", 8) + "\n")
    write(os.path.join(OUT, "City", "City.cd"), "".join(out))
    write(os.path.join(OUT, "City", "City.cdc"), combo_lists(out, CITY_COMBO_FIELDS))
    return len(out)


# ---------------------------------------------------------------- stars

def sexa(value, lead, sign):
    neg = value < 0
    v = abs(value)
    a = int(v)
    m = int((v - a) * 60)
    s = ((v - a) * 60 - m) * 60
    if round(s, 2) >= 60.0:
        s = 0.0
        m += 1
    if m >= 60:
        m = 0
        a += 1
    head = ("-" if neg else "+") + "%02d" % a if sign else "%02d" % a
    return head + "%02d" % m + "%06.3f" % s


def stars():
    rows = []
    for line in open("/usr/share/xplanet/stars/BSC"):
        if line.startswith("#") or not line.strip():
            continue
        m = re.match(r'\s*(\S+)\s+(\S+)\s+(\S+)\s+"(.*)"\s+(\d+)\s+(\d+)\s+(\d+)', line)
        if not m:
            continue
        dec, ra, mag, name, hr, hd, sao = float(m.group(1)), float(m.group(2)), float(m.group(3)), m.group(4), \
            int(m.group(5)), int(m.group(6)), int(m.group(7))
        rows.append((hr, name, ra, dec, mag, hd, sao))
    rows.sort(key=lambda r: r[4])
    rows = sorted(rows[:40])
    main, names = [], []
    for hr, name, ra, dec, mag, hd, sao in rows:
        # the source gives no FK5 number: its column stays blank
        main.append(num(str(hr), 5, "HR number") + col(name, 10) + sexa(ra, 2, False) + sexa(dec, 2, True) +
                    num(mag, 5, "magnitude", 2) + col("", 7) + col("", 7) + col("", 6) +
                    num(str(hd), 7, "HD number") + num(str(sao), 7, "SAO number") + col("", 4) + "\n")
        # "  9Alp CMa": Flamsteed number, Bayer letter (with its index) and constellation
        const = name[-3:]
        flam = name[:3].strip()
        bayer = name[3:7].strip()
        if bayer:
            names.append(col(str(hr), 5, True) + col("%s %s" % (bayer, const), 20) + "\n")
        if flam:
            names.append(col(str(hr), 5, True) + col("%s %s" % (flam, const), 20) + "\n")
    write(os.path.join(OUT, "Star", "BrightStars.bsc"), "".join(main))
    write(os.path.join(OUT, "Star", "BrightStars.bn"), "".join(names))
    return len(main)


if __name__ == "__main__":
    n = [main_sat(), facilities(), cities(), stars()]
    print("satellites %d, facilities %d, cities %d, stars %d" % tuple(n), file=sys.stderr)
