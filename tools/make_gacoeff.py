#!/usr/bin/python3
"""GACoeff.dat, the gas-absorption coefficients of the RF data folder, and its reference table
(run once; output checked in).

Source: the simplified method of Recommendation ITU-R P.676 (Annex 2, versions 8 and 9):
specific attenuations of dry air (f <= 54 GHz) and water vapour at the surface, and their
equivalent heights, at 1013.25 hPa. For every frequency of the table the surface specific
attenuation gamma0 = gamma_o + gamma_w (dB/km) and the zenith attenuation
Az = gamma_o h_o + gamma_w h_w (dB) are fitted over water vapour densities 0..25 g/m^3 and
temperatures -20..40 deg C by least squares to
    gamma0 = c1 + c2 rho - c3 T,    Az = c4 + c5 rho - c6 T.
The fit's largest errors are printed and written beside each row of the reference.

Writes data/PyxData/CentralBodies/Earth/Comm/GACoeff.dat:
    n, then n lines "f(GHz) c1 c2 c3 c4 c5 c6"
and tests/data/comm/gas_reference.txt:
    f(GHz) E(deg) rho T  slant(dB) zenith(dB)  p676_zenith(dB) fit_error(dB)
  slant and zenith come from the fitted coefficients (log-log between rows, linear where a
  value is not positive) and the slant formula A = 2 Az / (sqrt(sin^2 E + 2 h / 8500) + sin E)
  with h = Az / gamma0; p676_zenith is the P.676 value itself (NaN off the table's rows).
"""
import math
import os

import numpy as np

ROOT = os.path.join(os.path.dirname(__file__), '..')
P = 1013.25


def phi(rp, rt, a, b, c, d):
    return rp ** a * rt ** b * math.exp(c * (1 - rp) + d * (1 - rt))


def gamma_o(f, t):
    rp, rt = P / 1013.0, 288.0 / (273.0 + t)
    x1 = phi(rp, rt, 0.0717, -1.8132, 0.0156, -1.6515)
    x2 = phi(rp, rt, 0.5146, -4.6368, -0.1921, -5.7416)
    x3 = phi(rp, rt, 0.3414, -6.5851, 0.2130, -8.5854)
    return (7.2 * rt ** 2.8 / (f * f + 0.34 * rp * rp * rt ** 1.6) +
            0.62 * x3 / ((54 - f) ** (1.16 * x1) + 0.83 * x2)) * f * f * rp * rp * 1e-3


def g(f, fi):
    return 1 + ((f - fi) / (f + fi)) ** 2


def gamma_w(f, t, rho):
    rp, rt = P / 1013.0, 288.0 / (273.0 + t)
    e1 = 0.955 * rp * rt ** 0.68 + 0.006 * rho
    e2 = 0.735 * rp * rt ** 0.5 + 0.0353 * rt ** 4 * rho
    s = (3.98 * e1 * math.exp(2.23 * (1 - rt)) / ((f - 22.235) ** 2 + 9.42 * e1 * e1) * g(f, 22) +
         11.96 * e1 * math.exp(0.7 * (1 - rt)) / ((f - 183.31) ** 2 + 11.14 * e1 * e1) +
         0.081 * e1 * math.exp(6.44 * (1 - rt)) / ((f - 321.226) ** 2 + 6.29 * e1 * e1) +
         3.66 * e1 * math.exp(1.6 * (1 - rt)) / ((f - 325.153) ** 2 + 9.22 * e1 * e1) +
         25.37 * e1 * math.exp(1.09 * (1 - rt)) / (f - 380) ** 2 +
         17.4 * e1 * math.exp(1.46 * (1 - rt)) / (f - 448) ** 2 +
         844.6 * e1 * math.exp(0.17 * (1 - rt)) / (f - 557) ** 2 * g(f, 557) +
         290 * e1 * math.exp(0.41 * (1 - rt)) / (f - 752) ** 2 * g(f, 752) +
         8.3328e4 * e2 * math.exp(0.99 * (1 - rt)) / (f - 1780) ** 2 * g(f, 1780))
    return s * f * f * rt ** 2.5 * rho * 1e-4


def h_o(f):
    rp = P / 1013.0
    t1 = 4.64 / (1 + 0.066 * rp ** -2.3) * math.exp(-((f - 59.7) / (2.87 + 12.4 * math.exp(-7.9 * rp))) ** 2)
    t2 = 0.14 * math.exp(2.12 * rp) / ((f - 118.75) ** 2 + 0.031 * math.exp(2.2 * rp))
    t3 = (0.0114 / (1 + 0.14 * rp ** -2.6) * f * (-0.0247 + 0.0001 * f + 1.61e-6 * f * f) /
          (1 - 0.0169 * f + 4.1e-5 * f * f + 3.2e-7 * f ** 3))
    return 6.1 / (1 + 0.17 * rp ** -1.1) * (1 + t1 + t2 + t3)


def h_w(f):
    rp = P / 1013.0
    sw = 1.013 / (1 + math.exp(-8.6 * (rp - 0.57)))
    return 1.66 * (1 + 1.39 * sw / ((f - 22.235) ** 2 + 2.56 * sw) + 3.37 * sw / ((f - 183.31) ** 2 + 4.69 * sw) +
                   1.58 * sw / ((f - 325.1) ** 2 + 2.89 * sw))


def surface(f, rho, t):
    return gamma_o(f, t) + gamma_w(f, t, rho)


def zenith(f, rho, t):
    return gamma_o(f, t) * h_o(f) + gamma_w(f, t, rho) * h_w(f)


RHOS = np.arange(0, 25.01, 2.5)
TS = np.arange(-20, 40.01, 5)


def fit(fn, f):
    a, b = [], []
    for r in RHOS:
        for t in TS:
            a.append([1.0, r, -t])
            b.append(fn(f, r, t))
    a, b = np.array(a), np.array(b)
    c, *_ = np.linalg.lstsq(a, b, rcond=None)
    return c, float(np.max(np.abs(a @ c - b)))


FREQS = [1, 1.5, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 18, 19, 20, 21, 22, 22.235, 23, 24, 25, 26, 28, 30, 32,
         35, 38, 40, 42, 44, 46, 48, 50, 52, 54]


def interp(x, xs, ys):
    if x <= xs[0]:
        return ys[0]
    if x >= xs[-1]:
        return ys[-1]
    i = int(np.searchsorted(xs, x, side='right') - 1)
    x1, x2, y1, y2 = xs[i], xs[i + 1], ys[i], ys[i + 1]
    if y1 > 0 and y2 > 0:
        tt = math.log(x / x1) / math.log(x2 / x1)
        return math.exp(math.log(y1) + tt * (math.log(y2) - math.log(y1)))
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1)


def main():
    rows, errs = [], {}
    worst = (0.0, 0.0)
    for f in FREQS:
        c1, e1 = fit(surface, f)
        c2, e2 = fit(zenith, f)
        rows.append([f, *c1, *c2])
        errs[f] = e2
        worst = (max(worst[0], e1), max(worst[1], e2))
    print('largest fit errors: surface %.4g dB/km, zenith %.4g dB' % worst)
    out = os.path.join(ROOT, 'data', 'PyxData', 'CentralBodies', 'Earth', 'Comm', 'GACoeff.dat')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, 'w') as fh:
        fh.write('%d\n' % len(rows))
        for r in rows:
            fh.write(' '.join('%.10g' % v for v in r) + '\n')
    tab = np.array(rows)
    ref = []
    for f, e, rho, t in ((12, 30, 7.5, 20), (22.235, 10, 15, 25), (30, 5, 7.5, 20), (1, 90, 7.5, 20),
                         (20, 45, 0, -10), (13, 20, 10, 15), (44.5, 60, 5, 0), (54, 2, 7.5, 20)):
        c = [interp(f, tab[:, 0], tab[:, k]) for k in range(1, 7)]
        g0 = c[0] + c[1] * rho - c[2] * t
        az = c[3] + c[4] * rho - c[5] * t
        h = az / g0
        se = math.sin(math.radians(e))
        slant = 2 * az / (math.sqrt(se * se + 2 * h / 8500) + se)
        on_row = f in errs
        pz = zenith(f, rho, t) if on_row else float('nan')
        ref.append('%.6g %.6g %.6g %.6g %.17g %.17g %.17g %.6g' % (f, e, rho, t, slant, az, pz, errs.get(f, float('nan'))))
    with open(os.path.join(ROOT, 'tests', 'data', 'comm', 'gas_reference.txt'), 'w') as fh:
        fh.write('\n'.join(ref) + '\n')


if __name__ == '__main__':
    main()
