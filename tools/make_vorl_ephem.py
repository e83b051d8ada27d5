#!/usr/bin/python3
"""Packs the high-precision propagator's solar-lunar ephemeris from the DE405 table that
Debian's casacore-data-jpl-de405 ships (read with python3-casacore).

Writes FOLDER/PARAMETERS.DAT and FOLDER/lendian/eph01.dat ... eph24.dat (or bendian on a
big-endian host): Chebyshev series of the Earth-Moon barycentre and the Sun (equatorial,
relative to the solar-system barycentre) and of the geocentric Moon (ecliptic, obliquity
0.4090928 rad), in AU of 149597870000 m, with zero reference-orbit terms. The other eight
bodies get one empty segment per block. The 24 blocks start at the table's first day and
are as long as 401 addresses and 10000 words per block allow.

  make_vorl_ephem.py FOLDER            the packed ephemeris from DE405
  make_vorl_ephem.py --synthetic DIR   small synthetic blocks that use every decoder path,
                                       with the expected coefficients and states

The packing: per component a header word whose magnitude in base 40 gives the counts of
full-word, wide (24-bit, paired with an 8-bit value), 16-, 8-, 4- and 2-bit coefficients
(a negative header adds 20 to the first count); the small values ride in 16-bit chunks of
the tail words, most significant bit first.
"""
import math
import os
import struct
import sys

import numpy as np

AU_M = 149597870000.0
OBLIQUITY = 0.4090928
EMR = 0.01215056777337612
TABLE = "/usr/share/casacore/data/ephemerides/DE405"
MAX_ADDR = 401
MAX_WORDS = 10000
ROWS = 41

# ---------------------------------------------------------------- packing


def width_class(n):
    """Narrowest class a value fits: 0 full, 1 wide, 2 16-bit, 3 8-bit, 4 4-bit, 5 2-bit."""
    if -2 <= n <= 1:
        return 5
    if -8 <= n <= 7:
        return 4
    if -128 <= n <= 127:
        return 3
    if -32768 <= n <= 32767:
        return 2
    if -8388608 <= n <= 8388607:
        return 1
    if -2147483647 <= n <= 2147483647:
        return 0
    raise ValueError("coefficient %d does not fit a word" % n)


def classes(ints, promote=()):
    k = len(ints)
    need = [width_class(v) for v in ints]
    for j in promote:
        if j < k:
            need[j] = max(0, need[j] - 1)
    cat = [0] * k
    nxt = 5
    for j in range(k - 1, -1, -1):
        cat[j] = min(need[j], nxt)
        nxt = cat[j]
    return cat


def pack_segment(comps, promote=None):
    """comps: three lists of integers (rows 1..K). Returns the words, or None when a tail
    word would come out as the ambiguous -0."""
    promote = promote or [set(), set(), set()]
    words = []
    tails = []  # per component: lists of values per width class 2..5
    F_all = []
    for c in range(3):
        ints = list(comps[c])
        while ints and ints[-1] == 0:
            ints.pop()
        cat = classes(ints, promote[c])
        F = [cat.count(i) for i in range(6)]
        for i in range(1, 6):
            if F[i] > 39:
                raise ValueError("more than 39 coefficients of one width")
        if F[0] > 40:
            raise ValueError("more than 40 full-word coefficients")
        F_all.append(F)
        d5 = F[0]
        neg = False
        if F[0] > 20:
            d5 = F[0] - 20
            neg = True
        mag = ((((d5 * 40 + F[1]) * 40 + F[2]) * 40 + F[3]) * 40 + F[4]) * 40 + F[5]
        words.append(-mag if neg else mag)
        rows = ints
        f0, f1, f2 = F[0], F[1], F[2]
        words.extend(rows[:f0])
        m = min(F[1], F[3] + F[4] + F[5])
        small0 = f0 + f1 + f2
        for j in range(m):
            wide = rows[f0 + j]
            small = rows[small0 + j] + 128
            if wide >= 0:
                w = -((wide << 8) | small)
            else:
                a = ((wide + 8388608) << 8) | small
                if a == 0:
                    return None
                w = a
            words.append(w)
        words.extend(rows[f0 + m:f0 + f1])
        G8 = max(F[3] - m, 0)
        G4 = max(F[4] - max(m - F[3], 0), 0)
        G2 = max(F[5] - max(m - F[3] - F[4], 0), 0)
        r16 = rows[small0 - f2:small0]
        r8 = rows[small0 + F[3] - G8:small0 + F[3]]
        r4 = rows[small0 + F[3] + F[4] - G4:small0 + F[3] + F[4]]
        r2 = rows[small0 + F[3] + F[4] + F[5] - G2:small0 + F[3] + F[4] + F[5]]
        tails.append((r16, r8, r4, r2))
    bits = []
    for wi, width in enumerate((16, 8, 4, 2)):
        for c in range(3):
            for v in tails[c][wi]:
                u = v + (1 << (width - 1))
                assert 0 <= u < (1 << width)
                bits.append((u, width))
    chunks = []
    cur, left = 0, 16
    for u, width in bits:
        if left < width:
            chunks.append(cur << left)
            cur, left = 0, 16
        cur = (cur << width) | u
        left -= width
    if left < 16:
        chunks.append(cur << left)
    T = sum(8 * len(t[0]) + 4 * len(t[1]) + 2 * len(t[2]) + len(t[3]) for t in tails)
    nwords = (T + 15) // 16
    while len(chunks) < 2 * nwords:
        chunks.append(0)
    assert len(chunks) == 2 * nwords
    for i in range(nwords):
        H, L = chunks[2 * i], chunks[2 * i + 1]
        if H >= 32768:
            if H == 32768 and L == 0:
                return None
            words.append(-(((H - 32768) << 16) | L))
        else:
            words.append((H << 16) | L)
    return words


def pack_robust(comps):
    comps = [list(c) for c in comps]
    for c in comps:
        while c and c[-1] == 0:
            c.pop()
    promote = [set(), set(), set()]
    for attempt in range(200):
        w = pack_segment(comps, promote)
        if w is not None:
            w2 = decode(w)[0]
            ok = all(w2[c][:len(comps[c])] == list(comps[c]) and not any(w2[c][len(comps[c]):])
                     for c in range(3))
            if not ok:
                raise AssertionError("packing does not decode to its coefficients")
            return w
        # widen the last coefficient of some component and try again
        c = attempt % 3
        k = len(comps[c]) - 1 - (attempt // 3)
        if k >= 0:
            promote[c].add(k)
    raise ValueError("no unambiguous packing")


def decode(words):
    """Mirror of the reader's decoder: integer rows per component and the words used."""
    at = 0
    F_all, m_all, rows = [], [], [[0] * ROWS for _ in range(3)]
    for c in range(3):
        w = words[at]
        at += 1
        a = abs(w)
        d = []
        for _ in range(5):
            d.append(a % 40)
            a //= 40
        d.append(a)
        if w < 0:
            d[5] += 20
        F = [d[5], d[4], d[3], d[2], d[1], d[0]]
        F_all.append(F)
        for r in range(F[0]):
            rows[c][r] = words[at]
            at += 1
        m = min(F[1], F[3] + F[4] + F[5])
        m_all.append(m)
        small0 = F[0] + F[1] + F[2]
        for j in range(m):
            x = words[at]
            at += 1
            ax = abs(x)
            rows[c][F[0] + j] = (ax >> 8) if x <= 0 else (ax >> 8) - 8388608
            rows[c][small0 + j] = (ax & 255) - 128
        for r in range(F[0] + m, F[0] + F[1]):
            rows[c][r] = words[at]
            at += 1
    G = []
    T = 0
    for c in range(3):
        F, m = F_all[c], m_all[c]
        g = (F[2], max(F[3] - m, 0), max(F[4] - max(m - F[3], 0), 0),
             max(F[5] - max(m - F[3] - F[4], 0), 0))
        G.append(g)
        T += 8 * g[0] + 4 * g[1] + 2 * g[2] + g[3]
    n = (T + 15) // 16
    chunks = []
    for x in words[at:at + n]:
        a = abs(x)
        chunks.append((a >> 16) + (32768 if x < 0 else 0))
        chunks.append(a & 65535)
    at += n
    ci, left = -1, 0
    for wi, width in enumerate((16, 8, 4, 2)):
        for c in range(3):
            F = F_all[c]
            ends = (F[0] + F[1] + F[2], F[0] + F[1] + F[2] + F[3], F[0] + F[1] + F[2] + F[3] + F[4],
                    F[0] + F[1] + F[2] + F[3] + F[4] + F[5])
            first = ends[wi] - G[c][wi]
            for j in range(G[c][wi]):
                if left < width:
                    ci += 1
                    left = 16
                left -= width
                u = (chunks[ci] >> left) & ((1 << width) - 1)
                rows[c][first + j] = u - (1 << (width - 1))
    return rows, at


# ---------------------------------------------------------------- DE405


class De405:
    def __init__(self, path=TABLE):
        import casacore.tables as tables  # only needed here

        t = tables.table(path, ack=False)
        kw = t.getkeywords()
        desc = list(t.getcolkeywords("x")["Description"])
        ncol = len(desc) // 3
        self.ipt = [(int(desc[c]), int(desc[ncol + c]), int(desc[2 * ncol + c])) for c in range(ncol)]
        self.span = float(kw["dMJD"])
        mjd = t.getcol("MJD")
        self.start = 2400000.5 + float(mjd[0])
        self.nrec = t.nrows()
        self.end = self.start + self.span * self.nrec
        self.au_km = float(kw["AU"])
        self.x = np.array([t.getcell("x", r) for r in range(self.nrec)])

    def pos(self, item, jd):
        """Position of a DE item (2 EMB, 9 geocentric Moon, 10 Sun) in km, jd an array."""
        jd = np.atleast_1d(np.asarray(jd, dtype=float))
        off, nc, ns = self.ipt[item]
        out = np.zeros((len(jd), 3))
        r = np.minimum(((jd - self.start) // self.span).astype(int), self.nrec - 1)
        tr = (jd - self.start - r * self.span) / self.span  # 0..1 in the record
        sub = np.minimum((tr * ns).astype(int), ns - 1)
        x = 2 * (tr * ns - sub) - 1
        for i in range(len(jd)):
            base = off - 3 + sub[i] * 3 * nc
            coef = self.x[r[i], base:base + 3 * nc].reshape(3, nc)
            out[i] = np.polynomial.chebyshev.chebval(x[i], coef.T)
        return out


def fit_segment(fn, start, length, degree, factor):
    """Coefficients c_1..c_(degree+1) of f = c1/2 + sum c_k T_(k-1)(x), x = (mid - t)/half."""
    half = length / 2 * factor
    mid = start + length / 2
    npts = 4 * (degree + 1)
    # Chebyshev points over the segment's own part of x
    k = np.arange(npts)
    xs = np.cos((k + 0.5) * math.pi / npts) * (length / 2 / half)
    ts = mid - xs * half
    vals = fn(ts)
    out = []
    for c in range(3):
        a = np.polynomial.chebyshev.chebfit(xs, vals[:, c], degree)
        co = list(a)
        co[0] *= 2
        out.append(co)
    return out


def series(coefs, start, length, factor, t):
    half = length / 2 * factor
    x = (start + length / 2 - t) / half
    res = []
    for c in range(3):
        a = list(coefs[c])
        if a:
            a = [a[0] / 2] + a[1:]
        res.append(np.polynomial.chebyshev.chebval(x, a) if a else 0 * x)
    return np.array(res).T


# ---------------------------------------------------------------- files


def write_params(folder, block_times, bodies, inner):
    """bodies: by planet number 1..11, dicts with name, period, ephdeg, outer, innerunit,
    qo, po and the reference terms."""
    lines = []
    for i in range(0, 30, 6):
        lines.append(" ".join("%d" % v for v in block_times[i:i + 6]))
    for b in range(1, 12):
        d = bodies[b]
        lines.append("%s %d %d %d %d" % (d["name"], b, inner, d.get("refdeg", 0), d["ephdeg"]))
        lines.append("%.10f %.10f %.17g %.17g %.17g" % (d.get("epoch", 2451545.0), d["period"], d.get("qo", 0.0),
                                                        d.get("po", 0.0), d["outer"]))
        if b == 11:
            lines.append("%.17g %.17g %.17g %.17g %.17g" % (d.get("qopolar", 0.0), d.get("popolar", 0.0),
                                                            d.get("qopolardot", 0.0), d.get("popolardot", 0.0),
                                                            d["innerunit"]))
        elif b <= inner:
            lines.append("%.17g %.17g %.17g" % (d.get("qodot", 0.0), d.get("podot", 0.0), d["innerunit"]))
        if b == 11 or b <= inner:
            lines.append("%.17g %.17g" % (d.get("perilong", 0.0), d.get("perilongdot", 0.0)))
            rd = d.get("refdeg", 0)
            lines.append(" ".join("%.17g" % v for v in d.get("par", [0.0] * (rd + 1))))
            lines.append(" ".join("%.17g" % v for v in d.get("perp", [0.0] * (rd + 1))))
    os.makedirs(folder, exist_ok=True)
    tmp = os.path.join(folder, "PARAMETERS.DAT.tmp")
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, os.path.join(folder, "PARAMETERS.DAT"))


def block_words(segs_by_body, first_len):
    """segs_by_body: planet number 1..11 -> list of word lists. Returns the file's words."""
    seg_words = []
    counts = [12]
    total = 0
    for b in range(1, 12):
        total += len(segs_by_body[b])
        counts.append(total)
        seg_words.extend(segs_by_body[b])
    counts += [0] * (21 - len(counts))
    nseg = total
    if nseg + 1 > MAX_ADDR:
        raise ValueError("%d segments exceed %d addresses" % (nseg, MAX_ADDR - 1))
    addr, data = [], []
    for w in seg_words:
        addr.append(len(data) + 1)
        data.extend(w)
    addr.append(len(data) + 1)
    if len(data) > MAX_WORDS:
        raise ValueError("%d words exceed %d" % (len(data), MAX_WORDS))
    pad = lambda a: a + [0] * ((-len(a)) % 64)
    return [0] + counts + list(first_len[1:12]) + pad(addr) + pad(data), len(data), nseg


def write_block(folder, i, words):
    order = "<" if sys.byteorder == "little" else ">"
    sub = os.path.join(folder, "lendian" if sys.byteorder == "little" else "bendian")
    os.makedirs(sub, exist_ok=True)
    path = os.path.join(sub, "eph%02d.dat" % i)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(struct.pack(order + "%di" % len(words), *words))
    os.replace(tmp, path)


# ---------------------------------------------------------------- the DE405 pack

REAL = {
    # units as fine as a full word allows for the body's largest coordinate: the barycentre's
    # 1e-9 AU is 150 m, the Sun's 1.5 m, the Moon's 0.4 m
    3: dict(name="EMBary", period=32.0, ephdeg=14, unit=1e-9),
    10: dict(name="Sun", period=32.0, ephdeg=14, unit=1.1e-11),
    11: dict(name="Moon", period=8.0, ephdeg=24, unit=2.7e-12),
}
NAMES = {1: "Mercury", 2: "Venus", 3: "EMBary", 4: "Mars", 5: "Jupiter", 6: "Saturn", 7: "Uranus",
         8: "Neptune", 9: "Pluto", 10: "Sun", 11: "Moon"}
INNER = 3


def real_fn(de, b):
    km = 1000.0 / AU_M
    if b == 3:
        return lambda t: de.pos(2, t) * km
    if b == 10:
        return lambda t: de.pos(10, t) * km
    ce, se = math.cos(OBLIQUITY), math.sin(OBLIQUITY)

    def moon(t):
        p = de.pos(9, t) * km
        out = p.copy()
        out[:, 1] = ce * p[:, 1] + se * p[:, 2]
        out[:, 2] = -se * p[:, 1] + ce * p[:, 2]
        return out
    return moon


def segments_of(de, b, start, length):
    """Segment starts and lengths of body b in a block, by the reader's layout."""
    P = REAL[b]["period"]
    n = int(math.ceil(length / P - 1e-9))
    return [(start + k * P, min(P, start + length - (start + k * P))) for k in range(n)]


def pack_real(folder):
    de = De405()
    total_days = de.end - de.start
    block = math.floor(total_days / 24 / 32) * 32  # whole Sun and barycentre periods
    worst = {}
    while True:
        try:
            blocks = build_real(de, block, worst)
            break
        except ValueError as e:
            print("block of %d days: %s; trying shorter" % (block, e))
            block -= 32
    times = [int(round((de.start + i * block) * 100)) for i in range(25)]
    times += [times[-1]] * 5
    bodies = {}
    for b in range(1, 12):
        d = REAL.get(b, dict(name=NAMES[b], period=block, ephdeg=0, unit=1e-9))
        bodies[b] = dict(name=d["name"], period=d["period"], ephdeg=d["ephdeg"], outer=d["unit"],
                         innerunit=d["unit"])
    write_params(folder, times, bodies, INNER)
    for i, words in enumerate(blocks, 1):
        write_block(folder, i, words)
    print("wrote %s: 24 blocks of %d days from JED %.1f to %.1f" % (folder, block, de.start,
                                                                    de.start + 24 * block))
    for b in sorted(worst):
        print("  body %d: largest fit and quantisation error %.3f m" % (b, worst[b]))
    return 0


def build_real(de, block, worst):
    blocks = []
    for i in range(24):
        start = de.start + i * block
        segs = {}
        first_len = [0] * 12
        for b in range(1, 12):
            if b not in REAL:
                segs[b] = [[0, 0, 0]]
                first_len[b] = int(round(block * 1e5))
                continue
            d = REAL[b]
            fn = real_fn(de, b)
            factor = 1.0 if b == 11 else 1.1
            lst = []
            sg = segments_of(de, b, start, block)
            if b == 11 or b <= INNER:
                first_len[b] = int(round(sg[0][1] * 1e5))
            for (s0, ln) in sg:
                co = fit_segment(fn, s0, ln, d["ephdeg"], factor)
                ints = [[int(round(v / d["unit"])) for v in co[c]] for c in range(3)]
                lst.append(pack_robust(ints))
                ts = np.linspace(s0, s0 + ln, 17)
                back = series([[v * d["unit"] for v in ints[c]] for c in range(3)], s0, ln, factor, ts)
                err = np.max(np.abs(back - fn(ts))) * AU_M
                worst[b] = max(worst.get(b, 0.0), err)
            segs[b] = lst
        words, nwords, nseg = block_words(segs, first_len)
        blocks.append(words)
    return blocks


# ---------------------------------------------------------------- synthetic blocks


def pack_synthetic(folder):
    """Two blocks of 10 days from JED 2451540.0. Body 3 (inner) and the Moon have first,
    regular (with reference terms and a tilted orbit plane) and last segments; the Sun is
    outer. Coefficients are chosen to use every width and a negative header."""
    rng = np.random.default_rng(7)
    start0 = 2451540.0
    block = 10.0
    inner = 3
    params = {}
    for b in range(1, 12):
        params[b] = dict(name=NAMES[b], period=block, ephdeg=0, outer=1e-9, innerunit=1e-9)
    params[3] = dict(name="EMBary", period=3.0, ephdeg=30, outer=1e-9, innerunit=2e-9, qo=0.01, po=-0.02,
                     qodot=0.5, podot=0.25, refdeg=2, perilong=0.3, perilongdot=1.5,
                     par=[1e-3, -2e-4, 3e-5], perp=[-5e-4, 1e-4, 2e-6], epoch=2451545.0)
    params[10] = dict(name="Sun", period=4.0, ephdeg=30, outer=3e-11, innerunit=3e-11)
    params[11] = dict(name="Moon", period=2.5, ephdeg=30, outer=5e-12, innerunit=7e-12, qopolar=0.02,
                      popolar=0.7, qopolardot=0.1, popolardot=-2.0, refdeg=1, perilong=-0.4, perilongdot=0.8,
                      par=[2e-5, -1e-6], perp=[3e-6, 4e-7], epoch=2451545.0)

    def make_ints(kind):
        """Integer rows for one component that use the widths of kind."""
        if kind == 0:  # 22 full words: a negative header
            sizes = [2**30] * 22 + [2**20] * 2 + [30000] * 2 + [100] * 2 + [6] + [1]
        elif kind == 1:  # wide rows outnumber the small ones: unpaired wide words
            sizes = [2**30] * 2 + [4000000] * 5 + [20000] * 3 + [100] * 2
        else:  # small rows outnumber the wide ones: 8-, 4- and 2-bit tails
            sizes = [2**29] + [5000000] * 2 + [30000] * 4 + [120] * 5 + [7] * 4 + [1] * 5
        out = []
        for s in sizes:
            v = int(rng.integers(-s, s + 1))
            if s == 1:
                v = int(rng.integers(-2, 2))
            out.append(v if v != 0 else 1)
        return out

    expected = []  # (block, body, segment start, length, reference flag, unit, rows)
    blocks_words = []
    for i in range(2):
        start = start0 + i * block
        segs, first_len = {}, [0] * 12
        for b in range(1, 12):
            p = params[b]
            if b not in (3, 10, 11):
                segs[b] = [[0, 0, 0]]
                first_len[b] = int(round(block * 1e5))
                continue
            lst = []
            if b == 10:
                n = int(math.ceil(block / p["period"]))
                layout = [(start + k * p["period"], min(p["period"], start + block - start - k * p["period"]), False)
                          for k in range(n)]
            else:
                fl = 1.5
                first_len[b] = int(round(fl * 1e5))
                layout = [(start, fl, False)]
                s = start + fl
                while s + p["period"] < start + block - 1e-9:
                    layout.append((s, p["period"], True))
                    s += p["period"]
                layout.append((s, start + block - s, False))
            for j, (s0, ln, ref) in enumerate(layout):
                kinds = ((j + b) % 3, (j + b + 1) % 3, (j + b + 2) % 3)
                comps = [make_ints(k) for k in kinds]
                w = pack_robust(comps)
                lst.append(w)
                expected.append((i + 1, b, s0, ln, ref, p["innerunit"] if ref else p["outer"], comps))
            segs[b] = lst
        words, nwords, nseg = block_words(segs, first_len)
        blocks_words.append(words)
    times = [int(round((start0 + i * block) * 100)) for i in range(3)] + [int(round((start0 + 2 * block) * 100))] * 27
    write_params(folder, times, params, inner)
    for i, w in enumerate(blocks_words, 1):
        write_block(folder, i, w)
    # one raw segment of every kind for the word decoder, and states at chosen dates
    with open(os.path.join(folder, "expected.txt"), "w") as f:
        f.write("# block body start length reference unit, then three rows of integer coefficients\n")
        for (blk, b, s0, ln, ref, unit, comps) in expected:
            f.write("segment %d %d %.6f %.6f %d %.17g\n" % (blk, b, s0, ln, int(ref), unit))
            for c in range(3):
                f.write("  %d %s\n" % (len(comps[c]), " ".join(str(v) for v in comps[c])))
        f.write("# state jed body centre x y z vx vy vz (AU, AU/day)\n")
        for jed in (2451540.0, 2451540.7, 2451541.6, 2451543.2, 2451546.0, 2451549.99, 2451550.0, 2451553.3,
                    2451559.9):
            for b in (3, 10, 11):
                for centre in (1, 2):
                    pv = synthetic_state(params, inner, expected, jed, b, centre)
                    f.write("state %.6f %d %d %s\n" % (jed, b, centre, " ".join("%.17g" % v for v in pv)))
    print("wrote the synthetic blocks to %s" % folder)
    return 0


def body_rows(params, inner, seg):
    """The rows of a segment after the reference terms and the orbit-plane rotation, from
    the integer coefficients (floats, 42 x 3)."""
    (blk, b, s0, ln, ref, unit, comps) = seg
    p = params[b]
    rows = np.zeros((ROWS + 1, 3))
    for c in range(3):
        for k, v in enumerate(comps[c]):
            rows[k + 1, c] = v * unit
    Q, P = p.get("qo", 0.0), p.get("po", 0.0)
    n = p["ephdeg"] + 1
    if ref:
        tau = (s0 + p["period"] / 2 - p["epoch"]) / 365250.0
        if b == 11:
            ang = p["popolardot"] * tau + p["popolar"]
            amp = p["qopolardot"] * tau + p["qopolar"]
            Q, P = amp * math.cos(ang), amp * math.sin(ang)
        else:
            Q = p["qodot"] * tau + p["qo"]
            P = p["podot"] * tau + p["po"]
        om = p["perilongdot"] * tau + p["perilong"]
        for k in range(p["refdeg"] + 1):
            rows[k + 1, 0] += math.cos(om) * p["par"][k] - math.sin(om) * p["perp"][k]
            rows[k + 1, 1] += math.sin(om) * p["par"][k] + math.cos(om) * p["perp"][k]
        n = max(n, p["refdeg"] + 1)
    # the plane of the orbit as a rotation: the Rodrigues form of (P, Q)
    e = 1 / (1 + P * P + Q * Q)
    R = e * np.array([[1 + Q * Q - P * P, 2 * P * Q, 2 * P],
                      [2 * P * Q, 1 + P * P - Q * Q, -2 * Q],
                      [-2 * P, 2 * Q, 1 - P * P - Q * Q]])
    out = rows.copy()
    for k in range(1, min(n, ROWS) + 1):
        out[k] = R @ rows[k]
        if b == 11:
            ce, se = math.cos(OBLIQUITY), math.sin(OBLIQUITY)
            y, z = out[k, 1], out[k, 2]
            out[k, 1], out[k, 2] = ce * y - se * z, se * y + ce * z
    return out


def synthetic_state(params, inner, expected, jed, b, centre):
    def one(body):
        segs = [s for s in expected if s[1] == body and s[2] <= jed <= s[2] + s[3]]
        # the earlier block and the earlier segment on a boundary
        seg = sorted(segs, key=lambda s: (s[0], s[2]))[0]
        rows = body_rows(params, inner, seg)
        factor = 1.0 if body == 11 else 1.1
        half = seg[3] / 2 * factor
        x = (seg[2] + seg[3] / 2 - jed) / half
        pos, vel = np.zeros(3), np.zeros(3)
        for c in range(3):
            a = rows[1:, c].copy()
            a[0] /= 2
            pos[c] = np.polynomial.chebyshev.chebval(x, a)
            vel[c] = np.polynomial.chebyshev.chebval(x, np.polynomial.chebyshev.chebder(a)) * (-1 / half)
        return pos, vel
    if b == 3:
        p1, v1 = one(3)
        p2, v2 = one(11)
        pos, vel = p1 - EMR * p2, v1 - EMR * v2
    elif b == 11:
        p1, v1 = one(11)
        p2, v2 = one(3)
        pos = 0.9878494322266239 * p1 + p2
        vel = 0.9878494322266239 * v1 + v2
    else:
        pos, vel = one(b)
    if centre == 2:
        ps, vs = one(10)
        pos, vel = pos - ps, vel - vs
    return list(pos) + list(vel)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--synthetic":
        return pack_synthetic(sys.argv[2])
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    return pack_real(sys.argv[1])


if __name__ == "__main__":
    sys.exit(main())
