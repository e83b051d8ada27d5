#!/usr/bin/python3
"""Small raster-product data sets for the frame and table-of-contents readers, written to
MIL-STD-2411 (frames: NITF 2.0 files with the RPFHDR extension in the file header and the
RPF sections in the RPFIMG extension of the image subheader; the table of contents A.TOC
likewise), and an ADRG data set from GDAL's ADRG driver. GDAL's NITF, RPFTOC and ADRG
drivers decode them; what they decode is written to tests/data/maps/rpf/reference.txt
(an FNV-1a 64 hash of the pixels, top row first, and sample pixels), so that the tests
compare our decoding with GDAL's without needing GDAL.

Frames: CADRG (RGB colour table of 32 entries, 6 of 36 subframes stored, the rest masked),
CIB (grey table, all 36 subframes, the NITF downgrade field 999998), the CADRG frame with
little-endian numbers, and A.TOC listing the CADRG frame and one absent frame under an
upper-case path while the files on disc are lower case. Run once; outputs are checked in."""
import hashlib
import os
import pathlib
import re
import shutil
import struct
import subprocess
import tempfile

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests/data/maps/rpf"


def fnv(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def txt(s, n):
    s = s.encode() if isinstance(s, str) else s
    assert len(s) <= n, (s, n)
    return s + b" " * (n - len(s))


def num(v, n):
    s = str(v).zfill(n).encode()
    assert len(s) == n
    return s


class Sections:
    """RPF sections placed one after the other; component records with file offsets."""

    def __init__(self, endian):
        self.e = endian
        self.parts = []  # (id, bytes)

    def add(self, cid, data):
        self.parts.append((cid, data))

    def location_and_body(self, base):
        """The location section then the components, at file offset `base`."""
        n = len(self.parts)
        loc_len = 14 + 10 * n
        e = self.e
        body = b""
        recs = b""
        off = base + loc_len
        for cid, data in self.parts:
            recs += struct.pack(e + "HII", cid, len(data), off + len(body))
            body += data
        loc = struct.pack(e + "HIHHI", loc_len, 14, n, 10, len(body)) + recs
        return loc + body


def rpfhdr(e, name, std, loc_offset):
    return (struct.pack("B", 0 if e == ">" else 0xFF) + struct.pack(e + "H", 48) + txt(name, 12) + b"0" +
            txt(std, 15) + txt("19940101", 8) + b"U" + b"  " + b"  " + struct.pack(e + "I", loc_offset))


def tre(tag, data):
    return txt(tag, 6) + num(len(data), 5) + data


def file_header(length, header_len, images, udhd, downgrade, title="FRAME"):
    # readers know a table of contents by the title A.TOC
    h = b"NITF02.00" + b"01" + b"BF01" + txt("PYXTEST", 10) + b"19940101000000" + txt(title, 80)
    h += b"U" + txt("", 40) + txt("", 40) + txt("", 40) + txt("", 20) + txt("", 20)
    if downgrade:
        h += b"999998" + txt("NO EVENT", 40)
    else:
        h += txt("", 6)
    h += b"00001" + b"00001" + b"0" + txt("PYX", 27) + txt("", 18)
    h += num(length, 12) + num(header_len, 6)
    h += num(len(images), 3)
    for sub, data in images:
        h += num(sub, 6) + num(data, 10)
    h += b"000" + b"000" + b"000" + b"000" + b"000"
    h += num(len(udhd) + 3, 5) + b"000" + udhd
    h += b"00000"
    return h


def image_subheader(kind, luts, ixshd):
    h = b"IM" + txt("FRAME", 10) + b"19940101000000" + txt("", 17) + txt("", 80)
    h += b"U" + txt("", 40) + txt("", 40) + txt("", 40) + txt("", 20) + txt("", 20) + txt("", 6)
    h += b"0" + txt("", 42) + num(1536, 8) + num(1536, 8) + b"INT"
    h += txt("RGB/LUT" if kind == "cadrg" else "MONO", 8) + txt("MAP" if kind == "cadrg" else "VIS", 8)
    h += b"08" + b"R" + b"G" + b"500000N0100000E500000N0110000E490000N0110000E490000N0100000E"
    h += b"0" + b"C4" + b"1.0 " + b"1"
    h += b"LU" + txt("", 6) + b"N" + txt("", 3)
    h += num(len(luts), 1)
    if luts:
        h += num(len(luts[0]), 5)
        for lut in luts:
            h += bytes(lut)
    h += b"0" + b"B" + b"0006" + b"0006" + b"0256" + b"0256" + b"08" + b"001" + b"000" + b"0000000000" + b"1.0 "
    h += b"00000" + num(len(ixshd) + 3, 5) + b"000" + ixshd
    return h


def frame(kind, colours, present, endian=">", downgrade=False):
    """A frame file's bytes and the pixels it stands for (RGB rows)."""
    e = endian
    # lookup tables: record v of table t holds the 4 colour indexes of block row t
    luts = []
    for t in range(4):
        recs = bytearray()
        for v in range(4096):
            for u in range(4):
                recs.append((v * 7 + t * 5 + u * 3 + (v >> 6)) % len(colours))
        luts.append(bytes(recs))
    codes = []  # per present subframe: 64 rows of 64 codes
    for k in range(36):
        if k not in present:
            continue
        codes.append([[(k * 613 + r * 67 + c * 29 + r * c) % 4096 for c in range(64)] for r in range(64)])
    spatial = bytearray()
    for sub in codes:
        for row in sub:
            for i in range(0, 64, 2):
                a, b = row[i], row[i + 1]
                spatial += bytes([a >> 4, ((a & 15) << 4) | (b >> 8), b & 255])
    # the picture the frame stands for
    pix = bytearray(1536 * 1536 * 3)
    n = 0
    for k in range(36):
        if k not in present:
            continue
        sr, sc = divmod(k, 6)
        for r in range(64):
            for c in range(64):
                v = codes[n][r][c]
                for t in range(4):
                    for u in range(4):
                        idx = luts[t][4 * v + u]
                        y, x = 256 * sr + 4 * r + t, 256 * sc + 4 * c + u
                        o = (y * 1536 + x) * 3
                        pix[o:o + 3] = bytes(colours[idx][:3])
        n += 1

    s = Sections(e)
    cov = [50.0, 10.0, 49.0, 10.0, 50.0, 11.0, 49.0, 11.0, 100.0, 100.0, 1.0 / 1536, 1.0 / 1536]
    s.add(130, struct.pack(e + "12d", *cov))
    s.add(131, struct.pack(e + "HHH", 1, 4, 0))
    lk = struct.pack(e + "IH", 6, 14)
    for t in range(4):
        lk += struct.pack(e + "HIHHI", t + 1, 4096, 4, 8, 6 + 56 + t * 16384)
    s.add(132, lk + b"".join(luts))
    s.add(134, struct.pack("BB", 1, 0) + txt("", 12))
    elen = 4 if kind == "cadrg" else 1
    cm = struct.pack(e + "IH", 6, 17) + struct.pack(e + "HIBHII", 2, len(colours), elen, 0, 23, 0)
    for c in colours:
        cm += bytes(c[:elen])
    s.add(135, cm)
    masked = len(present) < 36
    s.add(136, struct.pack(e + "HHHHHHIIII", 1, len(present), 1, 1, 6, 6, 256, 256,
                           6 if masked else 0xFFFFFFFF, 0xFFFFFFFF))
    s.add(137, struct.pack(e + "II", 64, 64) + bytes([12]))
    if masked:
        mask = struct.pack(e + "HHH", 4, 0, 0)
        # (no transparency code: 0 bits)
        n = 0
        for k in range(36):
            if k in present:
                mask += struct.pack(e + "I", n * 6144)
                n += 1
            else:
                mask += struct.pack(e + "I", 0xFFFFFFFF)
        s.add(138, mask)
    # the spatial data is the image segment's data, after the subheader
    name = ("CADRG" if kind == "cadrg" else "CIBFRAME") + ".ntf"
    std = "MIL-C-89038" if kind == "cadrg" else "MIL-PRF-89041"
    grey_luts = [[c[0] for c in colours]]
    rgb_luts = [[c[i] for c in colours] for i in range(3)]
    # sizes do not depend on the offsets: lay out twice
    for _ in range(2):
        udhd = tre("RPFHDR", rpfhdr(e, name, std, 0))
        fh_len = len(file_header(0, 0, [(0, 0)], udhd, downgrade))
        ish_probe = image_subheader(kind, rgb_luts if kind == "cadrg" else grey_luts,
                                    tre("RPFIMG", s.location_and_body(0)))
        ixshd_at = fh_len + len(ish_probe) - len(s.location_and_body(0))
        loc = ixshd_at
        s_all = s.location_and_body(loc)
        # the spatial data subsection is the image data
        data_at = fh_len + len(ish_probe)
        sp = Sections(e)
        sp.parts = list(s.parts)
        body = s_all
        # add the spatial data component record: rebuild with 140 pointing at the image data
        n = len(s.parts) + 1
        recs = b""
        off = loc + 14 + 10 * n
        comp = b""
        for cid, data in s.parts:
            recs += struct.pack(e + "HII", cid, len(data), off + len(comp))
            comp += data
        # the location grew by one record: the image data moves by 10 bytes
        data_at = fh_len + len(ish_probe) + 10
        recs += struct.pack(e + "HII", 140, len(spatial), data_at)
        locsec = struct.pack(e + "HIHHI", 14 + 10 * n, 14, n, 10, len(comp) + len(spatial)) + recs + comp
        ish = image_subheader(kind, rgb_luts if kind == "cadrg" else grey_luts, tre("RPFIMG", locsec))
        assert fh_len + len(ish) == data_at
        udhd = tre("RPFHDR", rpfhdr(e, name, std, loc))
        total = fh_len + len(ish) + len(spatial)
        fh = file_header(total, fh_len, [(len(ish), len(spatial))], udhd, downgrade)
        assert len(fh) == fh_len
    data = fh + ish + bytes(spatial)
    return data, bytes(pix)


def toc(frames, paths, e=">"):
    s = Sections(e)
    rect = (txt("CADRG", 5) + txt("55:1", 5) + txt("1:250K", 12) + b"1" + txt("PYX", 5) +
            struct.pack(e + "12d", 50, 10, 49, 10, 50, 12, 49, 12, 100, 100, 1 / 1536, 1 / 1536) +
            struct.pack(e + "II", 1, 2))
    s.add(148, struct.pack(e + "IHH", 0, 1, 132))
    s.add(149, rect)
    recs = b""
    pathrecs = b""
    for p in paths:
        pathrecs += struct.pack(e + "H", len(p)) + p.encode()
    idx = b""
    for i, (row, col, name) in enumerate(frames):
        idx += struct.pack(e + "HHHI", 0, row, col, 33 * len(frames)) + txt(name, 12) + txt("", 6) + b"U" + b"  " + b"  "
    s.add(150, b"U" + struct.pack(e + "IIHH", 0, len(frames), len(paths), 33))
    s.add(151, idx + pathrecs)
    udhd_probe = tre("RPFHDR", rpfhdr(e, "A.TOC", "MIL-C-89038", 0))
    fh_len = len(file_header(0, 0, [], udhd_probe, False, "A.TOC"))
    body = s.location_and_body(fh_len)
    udhd = tre("RPFHDR", rpfhdr(e, "A.TOC", "MIL-C-89038", fh_len))
    fh = file_header(fh_len + len(body), fh_len, [], udhd, False, "A.TOC")
    assert len(fh) == fh_len
    return fh + body


def gdal_rgb(path, expand):
    with tempfile.TemporaryDirectory() as t:
        out = pathlib.Path(t) / "o.ppm"
        cmd = ["gdal_translate", "-q", "-of", "PNM"] + (["-expand", "rgb"] if expand else []) + [str(path), str(out)]
        subprocess.run(cmd, check=True)
        d = out.read_bytes()
        # magic, width, height, maximum value, then one white-space byte
        fields, i = [], 0
        while len(fields) < 4:
            while d[i:i + 1].isspace():
                i += 1
            j = i
            while not d[j:j + 1].isspace():
                j += 1
            fields.append(d[i:j])
            i = j
        pix = d[i + 1:]
        w, h = int(fields[1]), int(fields[2])
        if fields[0] == b"P5":
            pix = bytes(b for v in pix for b in (v, v, v))
        return w, h, pix


def main():
    if OUT.exists():
        shutil.rmtree(OUT)
    OUT.mkdir(parents=True)
    ref = []
    colours = [((i * 37) % 256, (i * 91) % 256, (i * 53 + 20) % 256, i) for i in range(32)]
    greys = [(v, v, v, 0) for v in range(0, 256, 4)]
    present = [0, 7, 14, 21, 28, 35]
    sets = [
        ("cadrg.ntf", "cadrg", colours, present, ">", False, True),
        ("cib.ntf", "cib", greys, list(range(36)), ">", True, True),
        ("cadrg_le.ntf", "cadrg", colours, present, "<", False, None),
    ]
    for name, kind, cols, pres, e, down, expand in sets:
        data, pix = frame(kind, cols, pres, e, down)
        (OUT / name).write_bytes(data)
        ref.append(f"{name} ours {fnv(pix):016x}")
        if expand is None:
            continue
        w, h, gpix = gdal_rgb(OUT / name, expand)
        assert (w, h) == (1536, 1536)
        ref.append(f"{name} gdal {fnv(gpix):016x}")
        info = subprocess.run(["gdalinfo", str(OUT / name)], capture_output=True, text=True, check=True).stdout
        table = []
        for line in info.split("Color Table", 1)[1].splitlines()[1:]:
            k, _, v = line.strip().partition(": ")
            if not k.isdigit():
                break
            table.append(tuple(int(x) for x in v.split(",")[:3]))
        # GDAL adds its no-data entry after the frame's colours
        if table[:len(cols)] != [tuple(c[:3]) for c in cols]:
            raise SystemExit(f"{name}: GDAL's colour table differs from the frame's")
        ref.append(f"{name} colours {len(cols)} " + " ".join(f"{c[0]:02x}{c[1]:02x}{c[2]:02x}" for c in table[:len(cols)]))
        if fnv(gpix) != fnv(pix):
            raise SystemExit(f"{name}: GDAL decodes other pixels than the frame holds")
    # A data set: A.TOC with an upper-case path, the frame on disc in lower case
    ds = OUT / "dataset"
    (ds / "rpf" / "zone1").mkdir(parents=True)
    shutil.copy(OUT / "cadrg.ntf", ds / "rpf" / "zone1" / "frame001.ntf")
    (ds / "A.TOC").write_bytes(toc([(0, 0, "FRAME001.NTF"), (0, 1, "FRAME002.NTF")], ["./RPF/ZONE1/"]))
    (OUT / "A_DOTDOT.TOC").write_bytes(toc([(0, 0, "FRAME001.NTF")], ["../../etc/"]))
    (OUT / "A_ABSOLUTE.TOC").write_bytes(toc([(0, 0, "PASSWD")], ["/etc/"]))
    info = subprocess.run(["gdalinfo", str(ds / "A.TOC")], capture_output=True, text=True, check=True).stdout
    sub = [l.split("=", 1)[1] for l in info.splitlines() if "SUBDATASET_1_NAME" in l][0]
    files = subprocess.run(["gdalinfo", sub], capture_output=True, text=True, check=True).stdout
    found = sorted(os.path.relpath(l.strip(), ds) for l in files.splitlines()
                   if l.strip().lower().endswith(".ntf") and "=" not in l)
    ref.append("toc gdal " + " ".join(found))
    # ADRG from GDAL's driver; the rectangle's files in its lower-case sub-directory
    adrg = OUT / "adrg"
    adrg.mkdir()
    with tempfile.TemporaryDirectory() as t:
        t = pathlib.Path(t)
        src = t / "src.ppm"
        w, h = 300, 200
        pix = bytes(v for y in range(h) for x in range(w) for v in ((x * 7) % 256, (y * 5) % 256, (x + y) % 256))
        src.write_bytes(b"P6\n%d %d\n255\n" % (w, h) + pix)
        tif = t / "src.tif"
        subprocess.run(["gdal_translate", "-q", "-a_srs", "EPSG:4326", "-a_ullr", "10", "50", "13", "48",
                        str(src), str(tif)], check=True)
        subprocess.run(["gdal_translate", "-q", "-of", "ADRG", str(tif), str(t / "ABCDEF01.GEN")], check=True)
        # the driver's free-text title of the standard gives way to a plain one of the same length
        thf = (t / "TRANSH01.THF").read_bytes()
        thf = re.sub(rb"MILITARY [A-Z]+ ARC DIGITIZED RASTER GRAPHICS \(ADRG\)",
                     lambda m: b"ARC DIGITIZED RASTER GRAPHICS (ADRG) TEST SET".ljust(len(m.group(0))), thf)
        (adrg / "TRANSH01.THF").write_bytes(thf)
        (adrg / "abcdef01").mkdir()
        shutil.copy(t / "ABCDEF01.GEN", adrg / "abcdef01" / "abcdef01.gen")
        shutil.copy(t / "ABCDEF01.IMG", adrg / "abcdef01" / "abcdef01.img")
        gw, gh, gpix = gdal_rgb(t / "ABCDEF01.GEN", False)
        ref.append(f"adrg gdal {gw} {gh} {fnv(gpix):016x}")
    (OUT / "reference.txt").write_text("\n".join(ref) + "\n")
    print("\n".join(ref))


main()
