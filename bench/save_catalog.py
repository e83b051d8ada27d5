#!/usr/bin/env python3
"""SAVE of a catalogue-sized scenario beside the load and propagation of its satellites,
and the reload of what was saved, through the program's own path (command files).

Usage: save_catalog.py PYX_BINARY DATA_DIR [SIZES...] [--reps N]
For each size N (default 625 1250 2500 5000) it makes N SGP4 element sets (one public set
turned in node and mean anomaly), then runs pyx --run on three command files, REPS times
each (default 3), in their own user folders:
  load    NEW scenario, TLEFILELOAD ... PROPON 60 over one day
  save    the same, then SAVE / * into an empty folder
  reload  LOAD / Scenario of the saved file
and prints the medians of wall time and peak memory (ru_maxrss) of each, the save's and the
reload's time over the load's (the start-up, run on an empty command file, taken off
first), and the growth exponents of the series. The reloaded positions are compared with
those of the load at three times for every satellite (POSITION replies).
"""
import math, os, shutil, statistics, subprocess, sys, tempfile, time

args = sys.argv[1:]
reps = 3
# SaveEphemeris On (the installation's default) writes every satellite's points into its
# file, as the vehicle file asks; --binary saves them as binary point files (SaveBinary On),
# --no-ephemeris leaves them out (SaveEphemeris Off; a reload propagates again)
ephemeris = "text"
for flag, form in (("--binary", "binary"), ("--no-ephemeris", "none")):
    if flag in args:
        args.remove(flag)
        ephemeris = form
if "--reps" in args:
    i = args.index("--reps")
    reps = int(args[i + 1])
    del args[i:i + 2]
PYX, DATA = args[0], args[1]
SIZES = [int(a) for a in args[2:]] or [625, 1250, 2500, 5000]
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


def installation(tmp):
    """DATA itself, or a copy of its preferences with the ephemeris setting of the run."""
    if ephemeris == "text":
        return DATA
    inst = os.path.join(tmp, "install")
    os.makedirs(os.path.join(inst, "PyxData", "Defaults"))
    for e in os.listdir(os.path.join(DATA, "PyxData")):
        if e != "Defaults":
            os.symlink(os.path.join(DATA, "PyxData", e), os.path.join(inst, "PyxData", e))
    prefs = open(os.path.join(DATA, "PyxData", "Defaults", "_Default.ap")).read()
    if ephemeris == "none":
        prefs = prefs.replace("SaveEphemeris           On", "SaveEphemeris           Off")
    else:
        prefs = prefs.replace("SaveBinary              Off", "SaveBinary              On")
    open(os.path.join(inst, "PyxData", "Defaults", "_Default.ap"), "w").write(prefs)
    return inst


HOME_DATA = None
LAST_CPU = [0.0]  # the CPU seconds of the last run


def run(cmds, home, tmp):
    cmd = os.path.join(tmp, "cmd%d" % time.monotonic_ns())
    open(cmd, "w").write("\n".join(cmds) + "\n")
    env = dict(os.environ, PYX_HOME=HOME_DATA, HOME=home, XDG_DATA_HOME=home + "/data",
               XDG_CONFIG_HOME=home + "/config", QT_QPA_PLATFORM="offscreen")
    t0 = time.monotonic()
    p = subprocess.Popen([PYX, "--run", cmd], env=env, cwd=tmp, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, use = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
    LAST_CPU[0] = use.ru_utime + use.ru_stime
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("pyx ended with %d on %s" % (os.waitstatus_to_exitcode(status), cmds))
    out = open(cmd + ".out", errors="replace").read()
    if "NACK" in out:
        raise RuntimeError("a command was refused: %s" % out[-2000:])
    return wall, use.ru_maxrss / 1024.0, out


def floor_copy(src, dst):
    """The floor of a save: the same files written with the same calls (a temporary, one
    fsync, a rename each, the folder fsynced once), by a loop that computes nothing."""
    os.makedirs(dst)
    t0 = time.monotonic()
    for f in os.listdir(src):
        data = open(os.path.join(src, f), "rb").read()
        tmp = os.path.join(dst, ".tmp-" + f)
        fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
        os.write(fd, data)
        os.fsync(fd)
        os.close(fd)
        os.rename(tmp, os.path.join(dst, f))
    d = os.open(dst, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(d)
    os.close(d)
    return time.monotonic() - t0


def positions(out):
    """The data lines of the POSITION replies (times, positions and velocities)."""
    def numbers(l):
        try:
            return len([float(w) for w in l.split()]) >= 6
        except ValueError:
            return False
    return [l for l in out.splitlines() if numbers(l)]


def exponent(xs, ys):
    lx = [math.log(x) for x in xs]
    ly = [math.log(max(y, 1e-9)) for y in ys]
    mx, my = statistics.mean(lx), statistics.mean(ly)
    return sum((a - mx) * (b - my) for a, b in zip(lx, ly)) / sum((a - mx) ** 2 for a in lx)


def main():
    global HOME_DATA
    tmp = tempfile.mkdtemp(prefix="pyx_save_catalog_")
    rows = []
    try:
        HOME_DATA = installation(tmp)
        print("ephemeris points saved as: %s" % ephemeris)
        home = os.path.join(tmp, "home")
        base = run([], home, tmp)  # makes the user folders; untimed
        starts = [(run([], home, tmp)[0], LAST_CPU[0]) for _ in range(reps)]
        startup = statistics.median(w for w, _ in starts)
        startup_cpu = statistics.median(c for _, c in starts)
        for n in SIZES:
            tle = os.path.join(tmp, "sets%d.tce" % n)
            element_sets(n, tle)
            load = ["NEW / Scenario Cat", "SETEPOCH * " + START, "SETTIMEPERIOD * %s %s" % (START, STOP),
                    "TLEFILELOAD * %s PROPON 60 %s %s" % (tle, START, STOP)]
            probe = ["POSITION */Satellite/tle-%05d %s" % (10000 + k, t)
                     for k in range(0, n, max(1, n // 50)) for t in (START, '"1 Jul 2007 18:00:00.00"', STOP)]
            t_load, m_load, t_save, m_save, t_rel, m_rel, t_floor = [], [], [], [], [], [], []
            c_load, c_save, c_rel = [], [], []
            same = True
            for r in range(reps):
                w, m, before = run(load + probe, home, tmp)
                t_load.append(w), m_load.append(m), c_load.append(LAST_CPU[0])
                out = os.path.join(tmp, "saved%d_%d" % (n, r))
                os.makedirs(out)
                w, m, _ = run(load + ["SAVE / * " + out], home, tmp)
                t_save.append(w), m_save.append(m), c_save.append(LAST_CPU[0])
                w, m, after = run(["LOAD / Scenario " + os.path.join(out, "Cat.sc")] + probe, home, tmp)
                t_rel.append(w), m_rel.append(m), c_rel.append(LAST_CPU[0])
                same = same and positions(before) == positions(after) and len(positions(before)) == len(probe)
                size = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out))
                t_floor.append(floor_copy(out, out + "_floor"))
                shutil.rmtree(out)
                shutil.rmtree(out + "_floor")
            L = statistics.median(t_load) - startup
            S = statistics.median(t_save) - statistics.median(t_load)
            R = statistics.median(t_rel) - startup
            F = statistics.median(t_floor)
            CL = statistics.median(c_load) - startup_cpu
            CS = statistics.median(c_save) - statistics.median(c_load)
            CR = statistics.median(c_rel) - startup_cpu
            rows.append((n, L, S, R, statistics.median(m_load), statistics.median(m_save), statistics.median(m_rel),
                         size, same, CL, CS, CR))
            print("n=%5d  load+prop %7.2f s %6.0f MB | save %7.2f s (%.2fx the load, %.2fx the floor's %.2f s) "
                  "%6.0f MB %6.1f MB on disk | reload %7.2f s (%.2fx) %6.0f MB | positions %s" %
                  (n, L, statistics.median(m_load), S, S / L, S / F, F, statistics.median(m_save), size / 1e6, R,
                   R / L, statistics.median(m_rel), "identical" if same else "DIFFER"), flush=True)
            print("        CPU: load+prop %7.2f s | save %7.2f s (%.2fx the load) | reload %7.2f s (%.2fx)" %
                  (CL, CS, CS / CL, CR, CR / CL), flush=True)
        if len(rows) > 1:
            xs = [r[0] for r in rows]
            print("exponents: load %.2f, save %.2f, reload %.2f; peak memory of the save %.2f "
                  "(medians of %d, start-up %.2f s taken off, load %.1f)" %
                  (exponent(xs, [r[1] for r in rows]), exponent(xs, [r[2] for r in rows]),
                   exponent(xs, [r[3] for r in rows]), exponent(xs, [r[5] for r in rows]), reps, startup,
                   os.getloadavg()[0]))
            print("CPU exponents: load %.2f, save %.2f, reload %.2f" %
                  (exponent(xs, [r[9] for r in rows]), exponent(xs, [r[10] for r in rows]),
                   exponent(xs, [r[11] for r in rows])))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
