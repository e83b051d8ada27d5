#!/usr/bin/python3
"""Reference tables of the communication models (run once; output checked in).

Writes tests/data/comm/:
  ber_reference.txt        model Eb/No(dB) BER          (scipy.special.erfc closed forms)
  aperture_reference.txt   model eff dim(m) f(Hz) theta(rad) gain(dBi)   (scipy.special.j1;
                           the Gaussian in mpmath, below the range of a double far off axis)
  s465_thetaphi.ant, s465_symmetric.ant, s465_azel.ant, s465_missing.ant, synthetic.intelsat
                           pattern files sampled from the ITU-R S.465 reference pattern
                           G = 32 - 25 log10(phi) dBi (phi >= 1 deg), -10 dBi beyond 48 deg
  pattern_reference.txt    file a0(rad) a1(rad) gain(dB): the script's bilinear (table files)
                           and order-3 Lagrange (symmetric file) values off the grid
  refraction_reference.txt h(km) E(deg) tau(deg) of the ITU refraction formula
  rain_reference.txt       model f(GHz) lat lon (deg) h(m) el(deg) p(%) A(dB): the Crane 1982
                           and CCIR 1983 methods rendered in numpy on the small tables of
                           tests/data/comm/rain/ (written here too)
"""
import math
import os

import mpmath
import numpy as np
from scipy import special

OUT = os.path.join(os.path.dirname(__file__), '..', 'tests', 'data', 'comm')
C = 299792458.0


def q(x):
    return 0.5 * special.erfc(x / math.sqrt(2.0))


def ber_rows():
    # x = Es/No = Eb/No * log2 M; the bit error rate of each model (FSK: coherent binary)
    models = {
        'BPSK': (2, 0, lambda x: q(math.sqrt(2 * x))),
        'QPSK': (4, 0, lambda x: 2 * q(math.sqrt(x))),
        'OQPSK': (4, 0, lambda x: 2 * q(math.sqrt(x))),
        'MSK': (2, 0, lambda x: q(math.sqrt(2 * x))),
        'FSK': (2, 1, lambda x: q(math.sqrt(x))),
        'DPSK': (2, 0, lambda x: 0.5 * math.exp(-x)),
        'NFSK': (2, 1, lambda x: 0.5 * math.exp(-x / 2)),
    }
    rows = []
    for name, (m, eq, ps) in models.items():
        for ebno in (-3.0, 0.0, 4.0, 9.6, 12.0):
            x = 10 ** (ebno / 10) * math.log2(m)
            p = ps(x)
            ber = p * m / (2 * (m - 1)) if eq else p / math.log2(m)
            rows.append('%s %.3f %.17g' % (name, ebno, ber))
    return rows


def aperture(model, eff, dim, f, theta):
    lam = C / f
    k = math.pi * dim / lam
    if theta > math.pi / 2:
        return -1e6
    if model == 'Gaussian':
        # at 40 digits: far off the boresight the pattern lies below the smallest double
        b = lam / (math.sqrt(eff) * dim)
        with mpmath.workdps(40):
            g = mpmath.mpf(eff) * k * k * mpmath.exp(-2.76 * mpmath.mpf(theta) ** 2 / (b * b))
            return float(10 * mpmath.log10(g))
    elif model == 'Parabolic':
        u = k * math.sin(theta)
        g = eff * k * k * ((2 * special.j1(u) / u) ** 2 if u > 0.001 else 1.0)
    else:
        u = k * math.sin(theta)
        g = 4 * math.pi * dim * dim / lam ** 2 * eff * ((math.sin(u) / u) ** 2 if u > 0.001 else 1.0)
    return 10 * math.log10(g) if g > 0 else -1e6


def aperture_rows():
    rows = []
    f = 14.5e9
    lam = C / f
    for model in ('Parabolic', 'Gaussian', 'SquareHorn'):
        thetas = [0.0, 0.001, 0.005, 0.01, 0.0125, 0.02, 0.05, 0.2, 1.0, math.pi / 2, math.pi / 2 + 1e-9]
        if model == 'Gaussian':
            b = lam / (math.sqrt(0.55) * 1.0)
            thetas.append(b / 2)
        for t in thetas:
            rows.append('%s 0.55 1.0 %.6g %.17g %.17g' % (model, f, t, aperture(model, 0.55, 1.0, f, t)))
    rows.append('SquareHorn 0.8 0.3 %.6g 0.1 %.17g' % (4e9, aperture('SquareHorn', 0.8, 0.3, 4e9, 0.1)))
    # the Gaussian dish far off its boresight, where the linear gain is below any double
    for f in (2.25e9, 8.4e9):
        for deg in (0, 2, 10, 30, 40, 45, 50, 54, 60, 75, 90):
            t = math.radians(deg)
            rows.append('Gaussian 0.55 1.0 %.6g %.17g %.17g' % (f, t, aperture('Gaussian', 0.55, 1.0, f, t)))
    return rows


def s465(phi_deg):
    phi = max(abs(phi_deg), 1.0)
    return 32 - 25 * math.log10(phi) if phi < 48 else -10.0


def bilinear(xs, ys, g, x, y):
    i = min(np.searchsorted(xs, x, side='right') - 1, len(xs) - 1)
    j = min(np.searchsorted(ys, y, side='right') - 1, len(ys) - 1)
    if i < len(xs) - 1 and j < len(ys) - 1:
        u = (x - xs[i]) / (xs[i + 1] - xs[i])
        w = (y - ys[j]) / (ys[j + 1] - ys[j])
        return (g[i][j] * (1 - u) + g[i + 1][j] * u) * (1 - w) + (g[i][j + 1] * (1 - u) + g[i + 1][j + 1] * u) * w
    if i < len(xs) - 1:
        u = (x - xs[i]) / (xs[i + 1] - xs[i])
        return g[i][j] * (1 - u) + g[i + 1][j] * u
    if j < len(ys) - 1:
        w = (y - ys[j]) / (ys[j + 1] - ys[j])
        return g[i][j] * (1 - w) + g[i][j + 1] * w
    return g[i][j]


def lagrange(xs, ys, x):
    n = len(xs)
    i = min(np.searchsorted(xs, x, side='right') - 1, n - 1)
    k = 3 if n >= 4 else n - 1
    s = min(max(0, i - k // 2), n - 1 - k)
    px, py = xs[s:s + k + 1], ys[s:s + k + 1]
    tot = 0.0
    for a in range(k + 1):
        w = 1.0
        for b in range(k + 1):
            if a != b:
                w *= (x - px[b]) / (px[a] - px[b])
        tot += w * py[a]
    return tot


def pattern_files():
    rows = []
    d = math.radians
    # theta/phi: theta 0..180 step 2, phi 0..330 step 30; the gain depends on theta only
    thetas = np.arange(0, 181, 2.0)
    phis = np.arange(0, 360, 30.0)
    lines = ['pyx.v.4.0', '# ITU-R S.465 reference pattern sampled on a theta/phi grid', 'THETAPHIPATTERN',
             'ANGLEUNITS Degrees', 'NUMBEROFPOINTS %d' % (len(thetas) * len(phis)), 'PATTERNDATA']
    for t in thetas:
        for p in phis:
            lines.append('%.1f %.1f %.10f' % (t, p, s465(t)))
    lines.append('END PATTERNDATA')
    write('s465_thetaphi.ant', lines)
    # the same with one grid point left out
    write('s465_missing.ant', lines[:6] + lines[7:])
    # first axis phi, second theta (radians); rows by phi
    xs = np.radians(phis)
    ys = np.radians(thetas)
    g = [[s465(t) for t in thetas] for p in phis]
    for a0, a1 in ((0.1, 0.05), (1.0, 0.3), (5.0, 1.234), (5.5, 3.1), (2.0, math.pi), (0.5, 0.0123)):
        rows.append('s465_thetaphi.ant %.17g %.17g %.17g' % (a0, a1, bilinear(xs, ys, g, a0, a1)))
    # symmetric: theta 0..180, uneven steps
    st = np.array([0, 0.5, 1, 2, 3, 5, 8, 12, 20, 30, 48, 60, 90, 120, 180.0])
    lines = ['pyx.v.4.0', 'SYMMETRICPATTERN', 'NUMBEROFPOINTS %d' % len(st), 'PATTERNDATA']
    lines += ['%.3f %.10f' % (t, s465(t)) for t in st]
    lines.append('END PATTERNDATA')
    write('s465_symmetric.ant', lines)
    sg = [s465(t) for t in st]
    for t in (0.2, 0.7, 1.5, 4.0, 10.0, 25.0, 100.0, 179.0):
        rows.append('s465_symmetric.ant 0 %.17g %.17g' % (d(t), lagrange(np.radians(st), sg, d(t))))
    # az/el: az, el in -20..20 step 2 degrees; the off-axis angle of the rectangular direction
    ae = np.arange(-20, 21, 2.0)

    def off(az, el):
        v = np.array([math.sin(d(az)), -math.sin(d(el)), math.cos(d(az)) * math.cos(d(el))])
        return math.degrees(math.acos(v[2] / np.linalg.norm(v)))

    lines = ['pyx.v.4.0', 'AZELPATTERN', 'NUMBEROFPOINTS %d' % (len(ae) ** 2), 'PATTERNDATA']
    for az in ae:
        for el in ae:
            lines.append('%.1f %.1f %.10f' % (az, el, s465(off(az, el))))
    lines.append('END PATTERNDATA')
    write('s465_azel.ant', lines)
    # a file's angles below 0 are reduced into [0, 2 pi): the axis is 0..20 deg then 340..358
    axis = sorted(np.radians(ae) % (2 * math.pi))
    ga = {}
    for az in ae:
        for el in ae:
            ga[(round(d(az) % (2 * math.pi), 12), round(d(el) % (2 * math.pi), 12))] = s465(off(az, el))
    grid = [[ga[(round(x, 12), round(y, 12))] for y in axis] for x in axis]
    for a0, a1 in ((0.01, 0.02), (0.1, 0.2), (0.3, 0.05), (-0.1, 0.15), (0.05, -0.2)):
        x, y = a0 % (2 * math.pi), a1 % (2 * math.pi)
        rows.append('s465_azel.ant %.17g %.17g %.17g' % (a0, a1, bilinear(axis, axis, grid, x, y)))
    # Intelsat: corners (-10, 10) and (10, -10), 21 x 21 gains of a smooth synthetic surface
    xi = np.linspace(-10, 10, 21)
    yi = np.linspace(-10, 10, 21)
    gi = [[30 - 0.1 * (x * x + y * y) + 0.05 * x * y for y in yi] for x in xi]
    lines = ['1 SYNTH 0.0 0.0 0.0 synthetic test pattern', '-10.0 10.0 10.0 -10.0 21 21']
    for i in range(21):
        lines.append(' '.join('%.6f' % gi[i][j] for j in range(21)))
    write('synthetic.intelsat', lines)
    for a0, a1 in ((0.01, -0.02), (0.1, 0.15), (-0.17, 0.03), (math.radians(10), math.radians(10))):
        rows.append('synthetic.intelsat %.17g %.17g %.17g' %
                    (a0, a1, bilinear(xi, yi, gi, math.degrees(a0), math.degrees(a1))))
    return rows


def refraction_rows():
    rows = []
    for h, e in ((0, 0), (0, 5), (1, 2), (0.5, 10), (3, 30)):
        tau = 1 / (1.728 + 0.5411 * e + 0.03723 * e * e + h * (0.1815 + 0.06272 * e + 0.0138 * e * e) +
                   h * h * (0.01727 + 0.008288 * e))
        rows.append('%.3f %.3f %.17g' % (h, e, tau))
    return rows


# ---- rain on small tables
RAIN = {
    'CraneMap.dat': ['/* XPM */', 'static char *crane[] = {', '/* columns rows colours chars-per-pixel */',
                     '"3 3 2 1",', '/* colours */', '"a D1",', '"b E",', '/* pixels */',
                     '"aab",', '"abb",', '"bba"', '};'],
    'CCIRMap.dat': ['/* XPM */', 'static char *ccir[] = {', '/* columns rows colours chars-per-pixel */',
                    '"3 3 2 1",', '/* colours */', '"k K",', '"n N",', '/* pixels */',
                    '"kkn",', '"knn",', '"nnk"', '};'],
    'CraneRates.dat': [' 4 2', ' D1 E', ' 0.001 80 120', ' 0.01 30 50', ' 0.1 10 20', ' 1.0 2 5'],
    'CCIRRates.dat': [' 3 2', ' K N', ' 0.01 42 95', ' 0.1 12 35', ' 1.0 1.5 5'],
    'Isotherms.dat': [' 3 3', ' 0 30 60', ' 0.01 5.0 4.5 3.0', ' 0.1 4.8 4.3 2.8', ' 1.0 4.6 4.0 2.5'],
    'SpecAtten.dat': ['4', '10 0.0101 1.276', '12 0.0188 1.217', '20 0.0751 1.099', '30 0.187 1.021'],
}
MAPS = {0: (['aab', 'abb', 'bba'], {'a': 'D1', 'b': 'E'}), 1: (['kkn', 'knn', 'nnk'], {'k': 'K', 'n': 'N'})}
RATES = {0: ([0.001, 0.01, 0.1, 1.0], ['D1', 'E'], [[80, 120], [30, 50], [10, 20], [2, 5]]),
         1: ([0.01, 0.1, 1.0], ['K', 'N'], [[42, 95], [12, 35], [1.5, 5]])}
ISO = (np.log10([0.01, 0.1, 1.0]), np.array([0, 30, 60.0]), np.array([[5.0, 4.5, 3.0], [4.8, 4.3, 2.8], [4.6, 4.0, 2.5]]))
SPEC = (np.array([10, 12, 20, 30.0]), np.array([0.0101, 0.0188, 0.0751, 0.187]), np.array([1.276, 1.217, 1.099, 1.021]))


def region(model, lat, lon):
    cells, names = MAPS[model]
    rows, cols = len(cells), len(cells[0])
    r = min(max(int(math.floor((90 - lat) * (rows - 1) / 180 + 0.5)), 0), rows - 1)
    c = min(max(int(math.floor((lon + 180) * (cols - 1) / 360 + 0.5)), 0), cols - 1)
    return names[cells[r][c]]


def rate(model, name, p):
    pct, names, tab = RATES[model]
    row = max(i for i in range(len(pct)) if pct[i] <= p)
    return tab[row][names.index(name)]


def coeff(f):
    fs, ks, al = SPEC
    k = np.exp(np.interp(np.log(f), np.log(fs), np.log(ks)))
    return k, np.interp(f, fs, al)


def iso(lat, p):
    lp, la, h = ISO
    y, x = math.log10(p), abs(lat)
    i = min(np.searchsorted(lp, y, side='right') - 1, len(lp) - 2)
    j = min(np.searchsorted(la, x, side='right') - 1, len(la) - 2)
    u = (y - lp[i]) / (lp[i + 1] - lp[i])
    w = (x - la[j]) / (la[j + 1] - la[j])
    return (h[i][j] * (1 - u) + h[i + 1][j] * u) * (1 - w) + (h[i][j + 1] * (1 - u) + h[i + 1][j + 1] * u) * w


def crane(f, lat, lon, h0m, el, p):
    R = rate(0, region(0, lat, lon), p)
    H = iso(lat, p)
    k, a = coeff(f)
    H0 = h0m / 1000.0
    t = math.radians(el)
    st, ct = math.sin(t), math.cos(t)
    D = 8500 * math.asin(ct / (8500 + H) * (math.sqrt((8500 + H0) ** 2 * st ** 2 + 2 * 8500 * (H - H0) + H * H - H0 * H0)
                                            - (8500 + H0) * st))
    D = min(D, 22.5)
    b = 2.3 * R ** -0.17
    c = 0.026 - 0.03 * math.log(R)
    d = 3.8 - 0.6 * math.log(R)
    u = math.log(b * math.exp(c * d)) / d
    if D <= d:
        A = k * R ** a * (math.exp(u * a * D) - 1) / (u * a)
    else:
        A = k * R ** a * ((math.exp(u * a * d) - 1) / (u * a) - b ** a * math.exp(c * a * d) / (c * a) +
                          b ** a * math.exp(c * a * D) / (c * a))
    return A / ct


def ccir(f, lat, lon, hsm, el, p):
    phi = abs(lat)
    C = 0.6 if phi < 20 else (0.6 + 0.02 * (phi - 20) if phi <= 40 else 1.0)
    hR = C * (5.1 - 2.15 * math.log10(1 + 10 ** (0.04 * (phi - 27)))) - hsm / 1000.0
    t = math.radians(el)
    Ls = 2 * hR / (math.sqrt(math.sin(t) ** 2 + 2 * hR / 8500) + math.sin(t))
    LG = Ls * math.cos(t)
    r = 90 / (90 + 4 * LG)
    R001 = rate(1, region(1, lat, lon), 0.01)
    k, a = coeff(f)
    A001 = k * R001 ** a * r * Ls
    if 0.001 <= p <= 0.01:
        return A001 * (100 * p) ** -0.33
    if 0.01 < p <= 0.1:
        return A001 * (100 * p) ** -0.41
    if 0.1 < p <= 1.0:
        return 1.3 * A001 * (100 * p) ** -0.5
    return 0.0


def rain_rows():
    rows = []
    cases = [(11.0, 40.0, -100.0, 100.0, 30.0, 0.01), (14.0, 40.0, -100.0, 0.0, 10.0, 0.05),
             (25.0, -20.0, 60.0, 500.0, 45.0, 0.3), (12.0, 10.0, 170.0, 0.0, 5.0, 0.02),
             (18.0, 55.0, 0.0, 50.0, 60.0, 0.1), (29.0, -50.0, -170.0, 0.0, 20.0, 0.02),
             (20.0, 60.0, 120.0, 0.0, 2.0, 0.01),
             # the horizon, where every access of a ground end begins and ends
             (14.0, 40.0, -100.0, 100.0, 0.0, 0.01)]
    for f, lat, lon, h, el, p in cases:
        rows.append('Crane1982 %g %g %g %g %g %g %.17g' % (f, lat, lon, h, el, p, crane(f, lat, lon, h, el, p)))
    for f, lat, lon, h, el, p in cases + [(14.0, 35.0, 50.0, 0.0, 30.0, 0.001), (14.0, 35.0, 50.0, 0.0, 30.0, 1.0),
                                         (12.0, 10.0, 170.0, 0.0, 5.0, 0.005)]:
        if p > 1.0 or p < 0.001:
            continue
        rows.append('CCIR1983 %g %g %g %g %g %g %.17g' % (f, lat, lon, h, el, p, ccir(f, lat, lon, h, el, p)))
    return rows


def write(name, lines):
    path = os.path.join(OUT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    write('ber_reference.txt', ber_rows())
    write('aperture_reference.txt', aperture_rows())
    write('pattern_reference.txt', pattern_files())
    write('refraction_reference.txt', refraction_rows())
    for name, lines in RAIN.items():
        write(os.path.join('rain', name), lines)
    write('rain_reference.txt', rain_rows())


if __name__ == '__main__':
    main()
