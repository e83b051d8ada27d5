#!/usr/bin/python3
"""python3-sgp4 (Debian) timed on the element sets of a file, for the SGP4 benchmark (a child
that the benchmark keeps running, so that its runs alternate with ours).

  /usr/bin/python3 sgp4_python.py SETS MINUTES

Each line "run" on the input is answered with "<nanoseconds> <states>" of one pass over every
set and minute 0 .. MINUTES-1 (the process's CPU time, as ours is timed), by its Satrec API under WGS-72 (the compiled module when the
package has one, else pure Python; the first word of the answer to "kind" says which). A line
"array" is answered the same for its SatrecArray (its form for whole catalogues), one call for
the sets of each epoch over the MINUTES dates from it."""
import sys
import time

import numpy
from sgp4.api import WGS72, Satrec, SatrecArray, accelerated


def main():
    lines = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip()]
    minutes = int(sys.argv[2])
    sats = [Satrec.twoline2rv(lines[i], lines[i + 1], WGS72) for i in range(0, len(lines) - 1, 2)]

    def run():
        t0 = time.process_time_ns()
        n = 0
        for s in sats:
            for m in range(minutes):
                e, r, v = s.sgp4_tsince(m)
                if e == 0:
                    n += 1
        return time.process_time_ns() - t0, n

    # one array for the sets of each epoch, over the minutes from that epoch
    epochs = {}
    for s in sats:
        epochs.setdefault((s.jdsatepoch, s.jdsatepochF), []).append(s)
    steps = numpy.arange(minutes) / 1440.0
    groups = [(SatrecArray(g), numpy.full(minutes, jd), fr + steps) for (jd, fr), g in epochs.items()]

    def run_array():
        t0 = time.process_time_ns()
        n = 0
        for together, jd, fr in groups:
            e, r, v = together.sgp4(jd, fr)
            n += int((e == 0).sum())
        return time.process_time_ns() - t0, n

    run()
    run_array()
    for line in sys.stdin:
        w = line.split()
        if w and w[0] == "run":
            ns, n = run()
            print(ns, n, flush=True)
        elif w and w[0] == "array":
            ns, n = run_array()
            print(ns, n, flush=True)
        elif w and w[0] == "kind":
            print("compiled" if accelerated else "python", flush=True)


if __name__ == "__main__":
    main()
