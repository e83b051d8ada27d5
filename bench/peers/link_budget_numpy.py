#!/usr/bin/python3
"""The one-hop link budget of bench_comm_link in numpy (scipy.special.erfc), from the same
ranges: free-space loss, received isotropic power, flux density, C/No, C/N, Eb/No, BER and
log(BER) of a medium 7 dBW / 3 dBi source with -1 dB after it, 2.25 GHz, BPSK at 5 Mbit/s,
to a G/T 5 dB/K receiver with -0.5 dB before it.

  /usr/bin/python3 link_budget_numpy.py RANGES_FILE REPEATS

Prints "<nanoseconds> <samples>" of REPEATS passes (the process's CPU time)."""
import sys
import time

import numpy as np
from scipy import special

C = 299792458.0
K = 1.380658e-23


def main():
    r = np.loadtxt(sys.argv[1])
    reps = int(sys.argv[2])
    f, b = 2.25e9, 5e6
    t0 = time.process_time_ns()
    acc = 0.0
    for _ in range(reps):
        fsl = 20 * np.log10(C / (4 * np.pi * r * f))
        iso = 9.0 + fsl
        flux = iso + 10 * np.log10(4 * np.pi * f * f / (C * C))
        cno = iso - 0.5 + 5.0 - 10 * np.log10(K)
        cn = cno - 10 * np.log10(b)
        ebno = cn
        ber = np.maximum(0.5 * special.erfc(np.sqrt(10 ** (ebno / 10))), 1e-25)
        lber = np.log10(ber)
        acc += fsl.sum() + flux.sum() + cn.sum() + lber.sum()
    print(time.process_time_ns() - t0, r.size * reps, flush=True)


if __name__ == "__main__":
    main()
