#!/usr/bin/python3
"""The rain tables the RF data folder ships (run once; output checked in).

SpecAtten.dat: "n", then "f(GHz) k alpha" rows. Source: the specific-attenuation coefficients
of Recommendation ITU-R P.838 (the 1992 table of k_H, alpha_H, k_V, alpha_V against
frequency). The link budget takes one coefficient pair, that of circular polarization:
    k = (k_H + k_V) / 2,  alpha = (k_H alpha_H + k_V alpha_V) / (2 k).

CCIRRates.dat: " m r", the r region names, then m rows "percent rate_1 .. rate_r" (mm/h).
Source: the rain climatic zones A to Q of CCIR Report 563 / Recommendation ITU-R P.837-1,
rain rates exceeded for 1, 0.3, 0.1, 0.03, 0.01, 0.003 and 0.001 % of an average year. The
table's "< 0.1" of zone A at 1 % is written as 0.1.

Not shipped: CraneRates.dat and Isotherms.dat (Crane 1982) and the climate maps CraneMap.dat
and CCIRMap.dat, for which no public source is at hand; the rain model needs them in the
folder (see README).
"""
import os

OUT = os.path.join(os.path.dirname(__file__), '..', 'data', 'PyxData', 'CentralBodies', 'Earth', 'Comm')

P838 = [  # f, kH, alphaH, kV, alphaV
    (1, 0.0000387, 0.912, 0.0000352, 0.880), (2, 0.000154, 0.963, 0.000138, 0.923),
    (4, 0.000650, 1.121, 0.000591, 1.075), (6, 0.00175, 1.308, 0.00155, 1.265),
    (7, 0.00301, 1.332, 0.00265, 1.312), (8, 0.00454, 1.327, 0.00395, 1.310),
    (10, 0.0101, 1.276, 0.00887, 1.264), (12, 0.0188, 1.217, 0.0168, 1.200),
    (15, 0.0367, 1.154, 0.0335, 1.128), (20, 0.0751, 1.099, 0.0691, 1.065),
    (25, 0.124, 1.061, 0.113, 1.030), (30, 0.187, 1.021, 0.167, 1.000),
    (35, 0.263, 0.979, 0.233, 0.963), (40, 0.350, 0.939, 0.310, 0.929),
    (45, 0.442, 0.903, 0.393, 0.897), (50, 0.536, 0.873, 0.479, 0.868),
    (60, 0.707, 0.826, 0.642, 0.824), (70, 0.851, 0.793, 0.784, 0.793),
    (80, 0.975, 0.769, 0.906, 0.769), (90, 1.06, 0.753, 0.999, 0.754),
    (100, 1.12, 0.743, 1.06, 0.744), (120, 1.18, 0.731, 1.13, 0.732),
    (150, 1.31, 0.710, 1.27, 0.711), (200, 1.45, 0.689, 1.42, 0.690),
    (300, 1.36, 0.688, 1.35, 0.689), (400, 1.32, 0.683, 1.31, 0.684),
]

PERCENT = [0.001, 0.003, 0.01, 0.03, 0.1, 0.3, 1.0]
ZONES = {  # rates at 1, 0.3, 0.1, 0.03, 0.01, 0.003, 0.001 %
    'A': [0.1, 0.8, 2, 5, 8, 14, 22], 'B': [0.5, 2, 3, 6, 12, 21, 32], 'C': [0.7, 2.8, 5, 9, 15, 26, 42],
    'D': [2.1, 4.5, 8, 13, 19, 29, 42], 'E': [0.6, 2.4, 6, 12, 22, 41, 70], 'F': [1.7, 4.5, 8, 15, 28, 54, 78],
    'G': [3, 7, 12, 20, 30, 45, 65], 'H': [2, 4, 10, 18, 32, 55, 83], 'J': [8, 13, 20, 28, 35, 45, 55],
    'K': [1.5, 4.2, 12, 23, 42, 70, 100], 'L': [2, 7, 15, 33, 60, 105, 150], 'M': [4, 11, 22, 40, 63, 95, 120],
    'N': [5, 15, 35, 65, 95, 140, 180], 'P': [12, 34, 65, 105, 145, 200, 250], 'Q': [24, 49, 72, 96, 115, 142, 170],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, 'SpecAtten.dat'), 'w') as f:
        f.write('%d\n' % len(P838))
        for fr, kh, ah, kv, av in P838:
            k = (kh + kv) / 2
            f.write('%g %.6g %.6g\n' % (fr, k, (kh * ah + kv * av) / (2 * k)))
    names = list(ZONES)
    with open(os.path.join(OUT, 'CCIRRates.dat'), 'w') as f:
        f.write(' %d %d\n' % (len(PERCENT), len(names)))
        f.write(' ' + ' '.join(names) + '\n')
        for i, p in enumerate(PERCENT):
            col = len(PERCENT) - 1 - i  # the zone rows run from 1 % down
            f.write(' %g %s\n' % (p, ' '.join('%g' % ZONES[z][col] for z in names)))


if __name__ == '__main__':
    main()
