#!/usr/bin/env python3
"""The CPU time of starting pyx and running an empty command file, beside that of `true`.

Usage: startup.py PYX_BINARY DATA_DIR [REPETITIONS]
The two are run in turn, REPETITIONS times each (default 9), pyx with user folders of its own
that a first, untimed start has made; prints the median user plus system CPU of each side and
their ratio.
"""
import os, shutil, statistics, subprocess, sys, tempfile

PYX, DATA = sys.argv[1], sys.argv[2]
REPS = int(sys.argv[3]) if len(sys.argv) > 3 else 9


def cpu(argv, env, cwd):
    """User plus system seconds of one child, from its own resource use."""
    p = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, use = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s ended with %d" % (argv[0], os.waitstatus_to_exitcode(status)))
    return use.ru_utime + use.ru_stime


def main():
    ours, floor = [], []
    tmp = tempfile.mkdtemp(prefix="pyx_startup_")
    try:
        empty = os.path.join(tmp, "empty.txt")
        open(empty, "w").close()
        env = dict(os.environ, PYX_HOME=DATA, HOME=tmp, XDG_DATA_HOME=tmp + "/data",
                   XDG_CONFIG_HOME=tmp + "/config", QT_QPA_PLATFORM="offscreen")
        cpu([PYX, "--run", empty], env, tmp)
        for _ in range(REPS):
            ours.append(cpu([PYX, "--run", empty], env, tmp))
            floor.append(cpu(["true"], env, tmp))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    a, b = statistics.median(ours), statistics.median(floor)
    # the machine is shared: the load beside the figures says how far they hold
    load = os.getloadavg()[0]
    print("start-up, pyx --run of an empty file: %.2f ms CPU (%.2f-%.2f); true: %.2f ms; ratio %.1f "
          "(medians of %d, load %.1f)"
          % (1e3 * a, 1e3 * min(ours), 1e3 * max(ours), 1e3 * b, a / b if b else float("inf"), REPS,
             load))


main()
