#!/usr/bin/python3
"""python3-sgp4 (Debian) timed on the element sets of a file, for the SGP4 benchmark (a child
that the benchmark keeps running, so that its runs alternate with ours).

  /usr/bin/python3 sgp4_python.py SETS MINUTES

Each line "run" on the input is answered with "<nanoseconds> <states>" of one pass over every
set and minute 0 .. MINUTES-1 (the process's CPU time, as ours is timed), by its Satrec API under WGS-72 (the compiled module when the
package has one, else pure Python; the first word of the answer to "kind" says which)."""
import sys
import time

from sgp4.api import WGS72, Satrec, accelerated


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

    run()
    for line in sys.stdin:
        w = line.split()
        if w and w[0] == "run":
            ns, n = run()
            print(ns, n, flush=True)
        elif w and w[0] == "kind":
            print("compiled" if accelerated else "python", flush=True)


if __name__ == "__main__":
    main()
