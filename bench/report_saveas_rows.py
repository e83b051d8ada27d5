#!/usr/bin/env python3
"""REPORT SAVEAS of "Fixed Position" through the program's own path, over row counts: time and
peak memory.

Usage: report_saveas_rows.py [--stats | --refined | --eclipse] PYX_BINARY DATA_DIR
                             [--peer OTHER_PYX] [REPETITIONS] [ROWS ...]

A command file loads the default scenario and saves the day of Sat1's "Fixed Position" rows
with a step that gives ROWS rows (default 125000 250000 500000 1000000). Each count is run
REPETITIONS times (default 3) with pyx --run under /usr/bin/time -v; printed are the medians of
the wall time, the CPU time and the peak resident memory, beside the floor (the same command
file without the REPORT), the file's size, and the growth exponents of the report's share
(time and memory less the floor's) from the first count to the last.

With --stats the style is "Fixed Position" with every statistic on its six columns (Min and
Max of the samples, Mean, Total, Std Dev, the percentages), written into a data folder of
links to DATA_DIR's. With --refined it is "Fixed Position" with Min and Max on its six columns
refined between the samples by the provider. With --eclipse it is Cbers2's "Eclipse Solar
Intensity" over the day's eclipses (penumbra and umbra each a piece, the pieces touching), at
the step that gives about ROWS rows: the eclipse time over ROWS, counted once at a step of one
second.

With --peer, the same command file is run once a count by OTHER_PYX (another build) and the two
files are compared byte for byte after their first line (the date the report was made), with
its time and peak memory beside.
"""
import growth
import os
import re
import shutil
import statistics
import sys
import tempfile

ARGS = [a for a in sys.argv[1:] if a not in ("--stats", "--refined", "--eclipse")]
PEER = growth.take_option(ARGS, "--peer")
REFINED = "--refined" in sys.argv[1:]
ECLIPSE = "--eclipse" in sys.argv[1:]
STATS = "--stats" in sys.argv[1:] or REFINED
PYX, DATA = os.path.abspath(ARGS[0]), os.path.abspath(ARGS[1])
REPS = int(ARGS[2]) if len(ARGS) > 2 else 3
ROWS = [int(r) for r in ARGS[3:]] or [125000, 250000, 500000, 1000000]
STYLE = ("Eclipse Solar Intensity" if ECLIPSE else "Fixed Position Refined" if REFINED else
         "Fixed Position Stats" if STATS else "Fixed Position")
OBJECT = "*/Satellite/Cbers2" if ECLIPSE else "*/Satellite/Sat1"
DAY = '"1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00"'


def with_stats(data, tmp):
    """A data folder of links to data's, with the statistics style beside the satellite's."""
    fixed = open(os.path.join(data, "PyxData", "Styles", "Satellite", "Fixed_Position.rst")).read()
    text = growth.with_statistics(fixed, STYLE, *((0, 3) if REFINED else (32, 223)))
    return growth.data_with_styles(data, tmp, "Satellite", {STYLE: text})


def main():
    tmp = tempfile.mkdtemp(prefix="pyx_saveas_rows_")
    try:
        data = (growth.data_with_styles(DATA, tmp, "Satellite", {STYLE: growth.eclipse_style(STYLE)})
                if ECLIPSE else with_stats(DATA, tmp) if STATS else DATA)
        env = dict(os.environ, PYX_HOME=data, HOME=tmp, XDG_DATA_HOME=tmp + "/data",
                   XDG_CONFIG_HOME=tmp + "/config", TMPDIR=tmp, QT_QPA_PLATFORM="offscreen")
        head = "LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
        with open(os.path.join(tmp, "floor"), "w") as f:
            f.write(head)
        out_file = os.path.join(tmp, "fixed.txt")

        def ask(step):
            with open(os.path.join(tmp, "run"), "w") as f:
                f.write(head + 'REPORT %s SAVEAS "%s" %s %s %.9f\n' % (OBJECT, STYLE, out_file, DAY, step))

        seconds = 86400.0
        if ECLIPSE:
            # the eclipse time: the rows at a step of one second (the lines that begin with a
            # date, less the date the report was made)
            ask(1.0)
            growth.run([PYX, "--run", "run"], env, tmp)
            with open(out_file) as f:
                seconds = sum(1 for line in f if re.match(r"\s*\d{1,2} [A-Z][a-z]{2} \d{4} ", line)) - 1
            os.remove(out_file)
        rows, peers = [], []
        for n in ROWS:
            step = seconds / (n - 1)
            ask(step)
            ours, floor = [], []
            size = 0
            for _ in range(REPS):
                w, c, m, out = growth.run([PYX, "--run", "run"], env, tmp)
                if "2 commands, 0 failed" not in out:
                    raise RuntimeError("the run failed:\n" + out[-2000:])
                size = os.path.getsize(out_file)
                if PEER and len(ours) == 0:
                    peer_file = os.path.join(tmp, "peer.txt")
                    keep = out_file + ".ours"
                    os.rename(out_file, keep)
                    pw, pc, pm, _ = growth.run([PEER, "--run", "run"], env, tmp)
                    os.rename(out_file, peer_file)
                    peers.append((n, pw, pc, pm, growth.same_after_first_line(keep, peer_file)))
                    os.remove(peer_file)
                    os.rename(keep, out_file)
                os.remove(out_file)
                ours.append((w, c, m))
                floor.append(growth.run([PYX, "--run", "floor"], env, tmp)[:3])
            med = lambda xs, i: statistics.median(x[i] for x in xs)
            rows.append((n, med(ours, 0), med(ours, 1), med(ours, 2), med(floor, 0), med(floor, 2), size))
        load = os.getloadavg()[0]
        print('REPORT SAVEAS "%s", pyx --run (medians of %d, load %.1f):' % (STYLE, REPS, load))
        print("     rows   wall s    CPU s   peak MB | floor wall s  floor MB |  file MB")
        for n, w, c, m, fw, fm, size in rows:
            print("  %7d %8.2f %8.2f %9.1f | %12.2f %9.1f | %8.1f" % (n, w, c, m, fw, fm, size / 1e6))
        if len(rows) < 2:
            return
        (n0, *_), (n1, *_) = rows[0], rows[-1]
        et, em = growth.exponents(rows)
        print("  exponents from %d to %d rows, the report less the floor: time %.2f, memory %.2f" % (n0, n1, et, em))
        print("  the report's own peak memory at %d rows: %.1f MB" % (n1, rows[-1][3] - rows[-1][5]))
        if peers:
            print("  the peer build (one run a count):")
            print("     rows   wall s    CPU s   peak MB  the same file")
            for n, w, c, m, same in peers:
                print("  %7d %8.2f %8.2f %9.1f  %s" % (n, w, c, m, "yes" if same else "NO"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
