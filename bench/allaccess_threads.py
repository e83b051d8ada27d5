#!/usr/bin/env python3
"""ALLACCESS of a catalogue-sized scenario on one worker thread and on several, through the
program's own path (command files).

Usage: allaccess_threads.py PYX_BINARY DATA_DIR [SIZES...] [--reps N] [--threads T] [--cpus LIST]
                            [--compare OTHER_PYX_BINARY]
For each size N (default 25 50 100 200) it makes N SGP4 element sets (one public set turned
in node and mean anomaly) and a facility, then runs pyx --run (under taskset -c LIST when
given) with PYX_JOBS=1 and PYX_JOBS=T (default 4): the load and propagation alone, and the
same followed by ALLACCESS *, REPS times each (default 3). It prints the medians of the
ALLACCESS share (the run less the load's), the CPU seconds of that share, ALLACCESS alone as
the program's own stopwatch times it (STOPWATCH / START before it, STOPWATCHGET / STOP after),
the peak memory, the ratios of one thread to T threads, whether the replies are
byte-identical, and the growth exponents. The run's share outside the stopwatch ("after") is
mostly the unload at exit; "CPUs busy" is the ALLACCESS share's CPU seconds (the unload's
among them) over the stopwatch's seconds. With --compare the replies of another build (one
thread) are compared too.
"""
import os, re, shutil, statistics, subprocess, sys, tempfile, time

from growth import exponents

args = sys.argv[1:]


def option(name, default):
    if name in args:
        i = args.index(name)
        v = args[i + 1]
        del args[i:i + 2]
        return v
    return default


reps = int(option("--reps", "3"))
threads = option("--threads", "4")
cpus = option("--cpus", None)
compare = option("--compare", None)
PYX, DATA = args[0], args[1]
SIZES = [int(a) for a in args[2:]] or [25, 50, 100, 200]
START, STOP = '"1 Jul 2007 12:00:00.00"', '"2 Jul 2007 12:00:00.00"'
BASE = ("1 28057U 03049A   07182.50000000  .00000060  00000-0  35940-4 0  1836",
        "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550")


def checksum(line):
    s = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68])
    return line[:68] + str(s % 10)


def element_sets(n, path):
    with open(path, "w") as f:
        for k in range(n):
            num = "%05d" % (10000 + k)
            raan = (247.6961 + 360.0 * k / n) % 360.0
            ma = (271.9322 + 137.5 * k) % 360.0
            l1 = BASE[0][:2] + num + BASE[0][7:]
            l2 = BASE[1][:2] + num + BASE[1][7:17] + "%8.4f" % raan + BASE[1][25:43] + "%8.4f" % ma + BASE[1][51:]
            f.write(checksum(l1) + "\n" + checksum(l2) + "\n")


def run(cmds, home, tmp, jobs, binary=None):
    cmd = os.path.join(tmp, "cmd%d" % time.monotonic_ns())
    open(cmd, "w").write("\n".join(cmds) + "\n")
    env = dict(os.environ, PYX_HOME=DATA, HOME=home, XDG_DATA_HOME=home + "/data",
               XDG_CONFIG_HOME=home + "/config", QT_QPA_PLATFORM="offscreen", PYX_JOBS=jobs)
    exe = binary or PYX
    argv = ([exe] if not cpus else ["taskset", "-c", cpus, exe]) + ["--run", cmd]
    t0 = time.monotonic()
    p = subprocess.Popen(argv, env=env, cwd=tmp, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, use = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("pyx ended with %d" % os.waitstatus_to_exitcode(status))
    out = open(cmd + ".out", errors="replace").read()
    if "NACK" in out:
        raise RuntimeError("a command was refused: %s" % out[-2000:])
    return wall, use.ru_maxrss / 1024.0, out, use.ru_utime + use.ru_stime


def stopwatch(out):
    """The reply of the run's STOPWATCHGET, and the replies before it."""
    at = out.rfind("STOPWATCHGET")
    m = re.search(r"([0-9]+\.[0-9]+)", out[at + len("STOPWATCHGET"):]) if at >= 0 else None
    if not m:
        raise RuntimeError("no stopwatch reading in the replies")
    return float(m.group(1)), out[:at]


def main():
    tmp = tempfile.mkdtemp(prefix="pyx_allaccess_")
    rows = []
    try:
        home = os.path.join(tmp, "home")
        run([], home, tmp, "1")  # makes the user folders; untimed
        for n in SIZES:
            tle = os.path.join(tmp, "sets%d.tce" % n)
            element_sets(n, tle)
            load = ["NEW / Scenario Cat", "SETEPOCH * " + START, "SETTIMEPERIOD * %s %s" % (START, STOP),
                    "TLEFILELOAD * %s PROPON 60 %s %s" % (tle, START, STOP), "NEW / */Facility f",
                    "SETPOSITION */Facility/f GEODETIC 40.0 -105.0 1600"]
            got = {}
            for jobs in ("1", threads):
                base, walls, mems, outs, cpus, baseCpu, own = [], [], [], [], [], [], []
                for _ in range(reps):
                    b = run(load, home, tmp, jobs)
                    base.append(b[0]), baseCpu.append(b[3])
                    w, m, out, c = run(load + ["STOPWATCH / START", "ALLACCESS *", "STOPWATCHGET / STOP"],
                                       home, tmp, jobs)
                    seconds, out = stopwatch(out)
                    walls.append(w), mems.append(m), outs.append(out), cpus.append(c), own.append(seconds)
                got[jobs] = (statistics.median(walls) - statistics.median(base), statistics.median(mems),
                             statistics.median(base), outs,
                             statistics.median(cpus) - statistics.median(baseCpu), statistics.median(own))
            one, many = got["1"], got[threads]
            same = all(o == one[3][0] for o in one[3] + many[3])
            peer = ""
            if compare:
                _, _, other, _ = run(load + ["STOPWATCH / START", "ALLACCESS *", "STOPWATCHGET / STOP"],
                                     home, tmp, "1", compare)
                peer = " | other build's replies %s" % ("identical" if stopwatch(other)[1] == one[3][0]
                                                        else "DIFFER")
            pairs = (n + 1) * n // 2
            rows.append((n, one[0], one[0], one[1], 0.0, 0.0, many[0], many[1], same))
            print("n=%4d (%6d pairs)  1 thread %7.2f s %6.0f MB | %s threads %7.2f s %6.0f MB | %.2fx | "
                  "stopwatch %.2f / %.2f s %.2fx | after %.2f / %.2f s | CPU s %.2f / %.2f | CPUs busy "
                  "%.2f / %.2f | load %.2f s | replies %s%s | uptime load %.1f"
                  % (n, pairs, one[0], one[1], threads, many[0], many[1], one[0] / max(many[0], 1e-3),
                     one[5], many[5], one[5] / max(many[5], 1e-6), one[0] - one[5], many[0] - many[5],
                     one[4], many[4], one[4] / max(one[5], 1e-6), many[4] / max(many[5], 1e-6), one[2],
                     "identical" if same else "DIFFER", peer, os.getloadavg()[0]),
                  flush=True)
        if len(rows) > 1:
            e1 = exponents([(r[0] * r[0], r[1], r[2], r[3], 0.0, 0.0) for r in rows])
            e4 = exponents([(r[0] * r[0], r[6], r[6], r[7], 0.0, 0.0) for r in rows])
            print("exponents in the pairs (N^2): 1 thread time %.2f memory %.2f; %s threads time %.2f memory "
                  "%.2f (medians of %d, load %.1f)" % (e1[0], e1[1], threads, e4[0], e4[1], reps,
                                                       os.getloadavg()[0]))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
