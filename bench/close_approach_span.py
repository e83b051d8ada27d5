#!/usr/bin/env python3
"""Close approach through the program's own path, over spans of days: time and peak memory.

Usage: close_approach_span.py PYX_BINARY DATA_DIR [SETS] [RANGE_M] [REPETITIONS] [DAYS ...]

Writes a seeded synthetic catalogue of SETS element sets (default 5000: low, medium,
geosynchronous and Molniya-like orbits, a few dozen planted beside the primary, epoch
14 Mar 2024 12:00) and a command file that loads the default scenario, sets the period,
loads the low-Earth primary and runs CLOSEAPPROACH on it with RANGE_M (default 50000 m).
For each span (default 3 5 7 14 days) it runs pyx --run REPETITIONS times (default 3) and
prints the medians of the wall time, the CPU time and the peak resident memory, beside the
floor (the same command file without CLOSEAPPROACH), and the growth exponents of the
run's share (time and memory less the floor's) fitted from the first span to the last.
"""
import growth
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PYX, DATA = sys.argv[1], sys.argv[2]
SETS = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
RANGE = float(sys.argv[4]) if len(sys.argv) > 4 else 50000.0
REPS = int(sys.argv[5]) if len(sys.argv) > 5 else 3
DAYS = [float(d) for d in sys.argv[6:]] or [3.0, 5.0, 7.0, 14.0]
EPOCH = "24074.50000000"
START = "14 Mar 2024 12:00:00.00"


def checksum(line):
    return str(sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68]) % 10)


def tle(num, inc, node, ecc, argp, ma, mm):
    l1 = "1 %05dU 24001A   %s  .00000000  00000-0  00000-0 0  999" % (num, EPOCH)
    l2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f    1" % (num, inc, node % 360, round(ecc * 1e7), argp % 360,
                                                              ma % 360, mm)
    l1, l2 = l1[:68].ljust(68), l2[:68].ljust(68)
    return l1 + checksum(l1) + "\n" + l2 + checksum(l2) + "\n"


def catalogue(path):
    rng = random.Random(20261228)
    u = rng.uniform
    with open(path, "w") as f:
        f.write(tle(1, 51.6, 120.0, 0.0005, 80.0, 10.0, 15.5))
        for k in range(SETS):
            n = 2 + k
            if k < 40:
                # beside the primary: planes a little apart, so that they meet it every revolution
                f.write(tle(n, 51.6 + u(-2, 2), 120.0 + u(-2, 2), 0.0005, 80.0, 10.0 + u(-30, 30), 15.5 + u(-0.02, 0.02)))
            elif k % 4 == 0:
                f.write(tle(n, u(0, 110), u(0, 360), u(0, 0.02), u(0, 360), u(0, 360), u(13.5, 16.0)))
            elif k % 4 == 1:
                f.write(tle(n, u(50, 65), u(0, 360), u(0, 0.01), u(0, 360), u(0, 360), u(1.9, 2.1)))
            elif k % 4 == 2:
                f.write(tle(n, u(0, 5), u(0, 360), u(0, 0.001), u(0, 360), u(0, 360), u(0.99, 1.01)))
            else:
                f.write(tle(n, u(62, 65), u(0, 360), u(0.65, 0.74), 270.0, u(0, 360), u(2.0, 2.01)))


def stop_of(days):
    # the stop date in the scenario's date format, from the start's 14 Mar 2024 12:00
    t = time.gmtime(time.mktime((2024, 3, 14, 12, 0, 0, 0, 0, 0)) - time.timezone + days * 86400.0)
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    return "%d %s %d %02d:%02d:%02d.00" % (t.tm_mday, months[t.tm_mon - 1], t.tm_year, t.tm_hour, t.tm_min, t.tm_sec)


def run(argv, env, cwd):
    """Wall seconds, CPU seconds and peak resident megabytes of one child."""
    t0 = time.monotonic()
    p = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    out = p.stdout.read()
    _, status, use = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s ended with %d:\n%s" % (argv[0], os.waitstatus_to_exitcode(status), out.decode()[-2000:]))
    return wall, use.ru_utime + use.ru_stime, use.ru_maxrss / 1024.0, out.decode(errors="replace")


def main():
    tmp = tempfile.mkdtemp(prefix="pyx_ca_span_")
    try:
        cat = os.path.join(tmp, "catalogue.tce")
        catalogue(cat)
        with open(cat) as f:
            first = "".join(f.readline() for _ in range(2))
        with open(os.path.join(tmp, "primary.tce"), "w") as f:
            f.write(first)
        env = dict(os.environ, PYX_HOME=DATA, HOME=tmp, XDG_DATA_HOME=tmp + "/data",
                   XDG_CONFIG_HOME=tmp + "/config", TMPDIR=tmp, QT_QPA_PLATFORM="offscreen")
        rows = []
        for days in DAYS:
            head = ("LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
                    "SETTIMEPERIOD */ \"%s\" \"%s\"\n" % (START, stop_of(days)) +
                    "TLEFILELOAD */ %s/primary.tce\n" % tmp +
                    "SETKAZDATABASE */Satellite/tle-00001 %s\n" % cat)
            with open(os.path.join(tmp, "floor"), "w") as f:
                f.write(head)
            with open(os.path.join(tmp, "run"), "w") as f:
                f.write(head + "CLOSEAPPROACH */Satellite/tle-00001 RANGE %g\n" % RANGE)
            ours, floor = [], []
            kept = 0
            for _ in range(REPS):
                w, c, m, out = run([PYX, "--run", "run"], env, tmp)
                if "5 commands, 0 failed" not in out:
                    raise RuntimeError("the run failed:\n" + out[-2000:])
                kept = out.count("/Satellite/tle-00001 /Application/")
                ours.append((w, c, m))
                floor.append(run([PYX, "--run", "floor"], env, tmp)[:3])
            med = lambda xs, i: statistics.median(x[i] for x in xs)
            rows.append((days, med(ours, 0), med(ours, 1), med(ours, 2), med(floor, 0), med(floor, 2), kept))
        load = os.getloadavg()[0]
        print("close approach, %d sets, range %g m, pyx --run (medians of %d, load %.1f):" % (SETS, RANGE, REPS, load))
        print("  days   wall s    CPU s   peak MB | floor wall s  floor MB | satellites kept")
        for d, w, c, m, fw, fm, k in rows:
            print("  %4g %8.2f %8.2f %9.0f | %12.2f %9.0f | %d" % (d, w, c, m, fw, fm, k))
        if len(rows) < 2:
            return
        (d0, *_), (d1, *_) = rows[0], rows[-1]
        et, em = growth.exponents(rows)
        print("  exponents from %g to %g days, the run less the floor: time %.2f, memory %.2f" % (d0, d1, et, em))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
