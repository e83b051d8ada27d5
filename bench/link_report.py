#!/usr/bin/python3
"""What a user runs for a link budget: a command file that makes the link of bench_comm_link (a
LEO S-band downlink to a facility receiver) and saves its "Link Budget" report over the day's
access windows, at four steps (2, 1, 0.5 and 0.25 s). Each size is run REPEATS times (default 5)
through `pyx --run`, beside the same command file without the REPORT (the start, the scenario
and the access, taken off); prints per size the median time of the REPORT, the rows saved, the
nanoseconds a row, the peak memory of the run, and the growth exponent of the time over the
sizes.

  /usr/bin/python3 link_report.py PYX DATA_HOME [REPEATS] [--peer OTHER_PYX]

PYX is the program, DATA_HOME the folder holding PyxData. With --peer, OTHER_PYX (another
build) saves the same report once a size and the two files are compared byte for byte after
their first line (the date the report was made)."""
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

import growth

SETUP = [
    "NEW / Scenario sc1", "NEW / */Facility f", "NEW / */Satellite s1", "SETUNITS / km",
    'SETEPOCH */ "1 Jul 2026 00:00:00.00"',
    'SETTIMEPERIOD */ "1 Jul 2026 00:00:00.00" "2 Jul 2026 00:00:00.00"',
    'SETSTATECLASSICAL */Satellite/s1 TwoBody "1 Jul 2026 00:00:00.000" "2 Jul 2026 '
    '00:00:00.000" 60 J2000 "1 Jul 2026 00:00:00.000" 7000 0.001 56 0 30 10',
    "NEW / */Satellite/s1/Transmitter t", "NEW / */Facility/f/Receiver r",
    "SETXMPROPS */Satellite/s1/Transmitter/t SOURCE MEDIUM 2.25 3 7 5000 BPSK",
    "SETXMGAINLOSS */Satellite/s1/Transmitter/t Post -1",
    "SETRCPROPS */Facility/f/Receiver/r SIMPLE 5 AUTO NONE",
    "SETRCGAINLOSS */Facility/f/Receiver/r PRERECEIVE Pre -0.5",
    "ACCESS */Satellite/s1/Transmitter/t */Facility/f/Receiver/r"]


def run(pyx, env, folder, commands):
    """Seconds of one `pyx --run` of the commands and its peak memory (KiB)."""
    path = os.path.join(folder, "Run")
    with open(path, "w") as f:
        f.write("\n".join(commands) + "\n")
    t0 = time.perf_counter()
    p = subprocess.Popen([pyx, "--run", "Run"], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.perf_counter() - t0
    if status != 0:
        sys.exit(f"pyx --run failed ({status}) in {folder}")
    with open(os.path.join(folder, "Run.out")) as f:
        if "failed" in f.read().lower():
            sys.exit(f"a command failed: see {folder}/Run.out")
    return seconds, usage.ru_maxrss


def main():
    args = sys.argv[1:]
    peer = growth.take_option(args, "--peer")
    pyx, home = os.path.abspath(args[0]), os.path.abspath(args[1])
    repeats = int(args[2]) if len(args) > 2 else 5
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, PYX_HOME=home, HOME=os.path.join(tmp, "home"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"),
                   XDG_CONFIG_HOME=os.path.join(tmp, "config"), TMPDIR=tmp,
                   QT_QPA_PLATFORM="offscreen")
        out = os.path.join(tmp, "link.txt")
        bare = statistics.median(run(pyx, env, tmp, SETUP)[0] for _ in range(repeats))
        print(f"start, scenario and access alone: {bare * 1e3:.1f} ms (median of {repeats})")
        print(f"{'step s':>7} {'rows':>7} {'REPORT ms':>10} {'ns a row':>9} {'peak MiB':>9}" +
              ("  the peer's file the same" if peer else ""))
        sizes = []
        for step in (2.0, 1.0, 0.5, 0.25):
            report = ('REPORT */Satellite/s1/Transmitter/t SAVEAS "Link Budget" ' + out +
                      ' */Facility/f/Receiver/r "1 Jul 2026 00:00:00.00" '
                      f'"2 Jul 2026 00:00:00.00" {step}')
            runs = [run(pyx, env, tmp, SETUP + [report]) for _ in range(repeats)]
            with open(out) as f:
                rows = sum(1 for line in f if line[:10] in ("1 Jul 2026", "2 Jul 2026"))
            seconds = statistics.median(r[0] for r in runs) - bare
            peak = max(r[1] for r in runs) / 1024
            sizes.append((rows, seconds))
            same = ""
            if peer:
                ours = out + ".ours"
                os.replace(out, ours)
                run(peer, env, tmp, SETUP + [report])
                same = "  yes" if growth.same_after_first_line(ours, out) else "  NO"
            print(f"{step:7g} {rows:7d} {seconds * 1e3:10.1f} {seconds / rows * 1e9:9.0f} "
                  f"{peak:9.1f}{same}")
        (n0, s0), (n1, s1) = sizes[0], sizes[-1]
        print(f"growth exponent of the REPORT's time: {math.log(s1 / s0) / math.log(n1 / n0):.2f}")


if __name__ == "__main__":
    main()
