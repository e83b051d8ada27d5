#!/usr/bin/python3
"""The one-hop "Link Information" of bench_comm_link in numpy (scipy.special.erfc), every row
our link budget gives for that link, from the same geometry: a medium 7 dBW / 3 dBi source
with -1 dB after it, 2.25 GHz, BPSK at 5 Mbit/s, to a simple G/T 5 dB/K facility receiver with
-0.5 dB before it, autoscaled bandwidth, gas and rain models off.

The rows: Time, Xmtr Power, Xmtr Gain, EIRP, Range, Free Space Loss, Atmos Loss, Rain Loss,
Prop Loss, Rcvd. Frequency (Doppler from the range rate), Rcvd. Iso. Power, Flux Density,
Tatmos (the sky noise of the gas at the facility's elevation of the satellite, from the gas
coefficient table log-log interpolated at the frequency, counted although the gas loss is
off), Train, g/T, C/No, Bandwidth, C/N, Eb/No, BER (floored at 1e-25) and log(BER).

  /usr/bin/python3 link_budget_numpy.py GEOMETRY GAS_TABLE REPEATS [OURS]

GEOMETRY has one line a sample: time, range (m), range rate (m/s), elevation (rad, nan
without a ground end). GAS_TABLE is our GACoeff.dat. Prints "<nanoseconds> <samples>" of
REPEATS passes (the process's CPU time). With OURS (a first line of tab-separated row names,
then one line of values a sample) it also prints the largest difference between our rows and
the peer's (relative where a value exceeds 1), the number of rows compared and the names of
any of our rows the peer does not compute."""
import sys
import time

import numpy as np
from scipy import special

C = 299792458.0
K = 1.380658e-23
F = 2.25e9          # Hz
RB = 5e6            # bit/s, BPSK: one bit a symbol
B = 5e6             # Hz, the receiver's autoscaled bandwidth
P_DBW, G_DBI, POST_DB = 7.0, 3.0, -1.0
GT_DB, PRE_DB, PRE_DEMOD_DB = 5.0, -0.5, 0.0
SWVC, TEMP_C = 7.5, 20.0   # the facility's surface atmosphere (inherited defaults)
GAS_HEIGHT_M = 8500.0


def db(x):
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(x > 0, 10.0 * np.log10(np.where(x > 0, x, 1.0)), -1.0e6)


def gas_coefficients(path):
    """The six coefficients at F, log-log between the table's rows (its first column GHz)."""
    with open(path) as f:
        words = f.read().split()
    n = int(words[0])
    t = np.array(words[1:1 + 7 * n], dtype=float).reshape(n, 7)
    fg = F * 1e-9
    i = int(np.searchsorted(t[:, 0], fg, side="right")) - 1
    x1, x2 = t[i, 0], t[i + 1, 0]
    s = np.log(fg / x1) / np.log(x2 / x1)
    return np.exp(np.log(t[i, 1:]) + s * (np.log(t[i + 1, 1:]) - np.log(t[i, 1:])))


def budget(t, r, rdot, el, c):
    n = r.size
    out = {"Time": t}
    eirp_w = 10.0 ** (0.1 * (P_DBW + G_DBI + POST_DB))
    out["Xmtr Power"] = np.full(n, P_DBW)
    out["Xmtr Gain"] = np.full(n, G_DBI)
    out["EIRP"] = np.full(n, db(np.array(eirp_w)))
    out["Range"] = r
    fs = (C / (4.0 * np.pi * r * F)) ** 2
    # gas: its sky noise at the ground end, its loss off
    gamma0 = c[0] + c[1] * SWVC - c[2] * TEMP_C
    az = c[3] + c[4] * SWVC - c[5] * TEMP_C
    se = np.sin(el)
    seen = el >= -0.0001  # false for nan: no ground end
    a = np.where(seen, 2.0 * az / (np.sqrt(se * se + 2.0 * (az / gamma0) / GAS_HEIGHT_M) + se), 0.0)
    gas = 10.0 ** (-0.1 * a)
    out["Free Space Loss"] = db(fs)
    # the gas and rain losses are off: a factor of 1, 0 dB, without taking its logarithm
    out["Atmos Loss"] = np.zeros(n)
    out["Rain Loss"] = np.zeros(n)
    total = fs
    out["Prop Loss"] = db(total)
    out["Rcvd. Frequency"] = F * np.sqrt((C - rdot) / (C + rdot))
    c0 = eirp_w * total
    iso = db(c0)
    out["Rcvd. Iso. Power"] = iso
    out["Flux Density"] = iso + 10.0 * np.log10(4.0 * np.pi * F * F / (C * C))
    out["Tatmos"] = np.where(seen, (1.0 - gas) * (TEMP_C + 273.15), 0.0)
    out["Train"] = np.zeros(n)
    out["g/T"] = np.full(n, GT_DB)
    cn = 10.0 ** (PRE_DB / 10.0) * c0 / (K * B / 10.0 ** (GT_DB / 10.0))
    out["C/No"] = db(cn * B)
    out["Bandwidth"] = np.full(n, B)
    out["C/N"] = db(cn)
    es = cn * B * 10.0 ** (0.1 * PRE_DEMOD_DB) / RB
    out["Eb/No"] = db(es)
    ber = np.maximum(0.5 * special.erfc(np.sqrt(2.0 * es) * 0.7071067811865476), 1e-25)
    out["BER"] = ber
    out["log(BER)"] = np.log10(ber)
    return out


def main():
    g = np.loadtxt(sys.argv[1], ndmin=2)
    c = gas_coefficients(sys.argv[2])
    reps = int(sys.argv[3])
    t, r, rdot, el = g[:, 0], g[:, 1], g[:, 2], g[:, 3]
    t0 = time.process_time_ns()
    acc = 0.0
    for _ in range(reps):
        rows = budget(t, r, rdot, el, c)
        acc += sum(float(v[-1]) for v in rows.values())
    ns = time.process_time_ns() - t0
    line = f"{ns} {r.size * reps}"
    if len(sys.argv) > 4:
        with open(sys.argv[4]) as f:
            names = f.readline().rstrip("\n").split("\t")
        ours = np.loadtxt(sys.argv[4], skiprows=1, ndmin=2)
        worst, compared, missing = 0.0, 0, []
        for k, name in enumerate(names):
            if name not in rows:
                missing.append(name)
                continue
            a, b = ours[:, k], rows[name]
            d = np.abs(a - b) / np.maximum(1.0, np.abs(b))
            worst = max(worst, float(d.max()))
            compared += 1
        line += f" {worst:.3e} {compared} " + ("|".join(missing) if missing else "-")
    print(line, flush=True)


if __name__ == "__main__":
    main()
