#!/usr/bin/env python3
"""REPORT SAVEAS of an access's "AER" over its access intervals through the program's own path,
over row counts: time and peak memory, and the file beside another build's.

Usage: report_access_rows.py [--stats | --refined | --relposvel] PYX_BINARY DATA_DIR
                             [--peer OTHER_PYX] [REPETITIONS] [ROWS ...]

With --stats the style is "AER" with every statistic on its three columns, of each access
interval and over them all (Min and Max of the samples, Mean, Total, Std Dev, the percentages);
with --refined, "AER" with Min, Max and Mean of each interval and over them all, the extrema
refined between the samples by the provider; with --relposvel, "Rel Position Velocity" (Sat1's
position and velocity from Canberra in J2000, each sample's light-time search starting from the
sample before's). These styles are written into a data folder of links to DATA_DIR's.

A command file loads the default scenario, computes the access from Canberra to Sat1 and saves
its "AER" rows over the day (each access interval a piece of the section) with a step that
gives about ROWS rows (default 125000 250000 500000 1000000): the step is the day's access time
over ROWS, the access time measured once from a run at a step of one second. Each count is run
REPETITIONS times (default 3) with pyx --run under /usr/bin/time -v; printed are the medians of
the wall time, the CPU time and the peak resident memory, beside the floor (the same command
file without the REPORT), the rows and the file's size, and the growth exponents of the
report's share (time and memory less the floor's) from the first count to the last.

With --peer, the same command file is run once a count by OTHER_PYX (a build that writes the
report whole) and the two files are compared byte for byte after their first line (the date
the report was made), with its time and peak memory beside.
"""
import growth
import os
import re
import shutil
import statistics
import sys
import tempfile

ARGV = sys.argv[1:]
KIND = next((a for a in ARGV if a in ("--stats", "--refined", "--relposvel")), None)
ARGV = [a for a in ARGV if a != KIND]
STYLE = {"--stats": "AER Stats", "--refined": "AER Refined",
         "--relposvel": "Rel Position Velocity"}.get(KIND, "AER")
PEER = growth.take_option(ARGV, "--peer")
PYX, DATA = os.path.abspath(ARGV[0]), os.path.abspath(ARGV[1])
REPS = int(ARGV[2]) if len(ARGV) > 2 else 3
ROWS = [int(r) for r in ARGV[3:]] or [125000, 250000, 500000, 1000000]
DAY = '"1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00"'
HEAD = ("LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n"
        "ACCESS */Facility/Canberra */Satellite/Sat1\n")


def bench_data(tmp):
    """The data folder: DATA's, or links to it with the bench's style."""
    if STYLE == "AER":
        return DATA
    if STYLE == "Rel Position Velocity":
        text = growth.relposvel_style(STYLE)
    else:
        aer = open(os.path.join(DATA, "PyxData", "Styles", "Access", "AER.rst")).read()
        text = growth.with_statistics(aer, STYLE, *((0, 7) if STYLE == "AER Refined" else (32, 223)))
    return growth.data_with_styles(DATA, tmp, "Access", {STYLE: text})


def save(pyx, env, tmp, out_file, step):
    """One run of the report at the step: its time, CPU, peak memory."""
    with open(os.path.join(tmp, "run"), "w") as f:
        f.write(HEAD + 'REPORT */Facility/Canberra SAVEAS "%s" %s */Satellite/Sat1 %s %.9f\n'
                % (STYLE, out_file, DAY, step))
    w, c, m, out = growth.run([pyx, "--run", "run"], env, tmp)
    if "3 commands, 0 failed" not in out:
        raise RuntimeError("the run failed:\n" + out[-2000:])
    return w, c, m


def data_rows(path):
    """The rows of an AER report: the lines that begin with a date."""
    n = 0
    with open(path, "rb") as f:
        for line in f:
            if re.match(rb"\s*\d{1,2} [A-Z][a-z]{2} \d{4} ", line):
                n += 1
    return n - 1  # the date the report was made


def main():
    tmp = tempfile.mkdtemp(prefix="pyx_access_rows_")
    try:
        env = dict(os.environ, PYX_HOME=bench_data(tmp), HOME=tmp, XDG_DATA_HOME=tmp + "/data",
                   XDG_CONFIG_HOME=tmp + "/config", TMPDIR=tmp, QT_QPA_PLATFORM="offscreen")
        with open(os.path.join(tmp, "floor"), "w") as f:
            f.write(HEAD)
        out_file = os.path.join(tmp, "aer.txt")
        save(PYX, env, tmp, out_file, 1.0)
        seconds = data_rows(out_file)
        os.remove(out_file)
        rows, peers = [], []
        for n in ROWS:
            step = seconds / n
            ours, floor = [], []
            size = got = 0
            for _ in range(REPS):
                ours.append(save(PYX, env, tmp, out_file, step))
                size = os.path.getsize(out_file)
                got = data_rows(out_file)
                if PEER and len(ours) == 1:
                    peer_file = os.path.join(tmp, "aer_peer.txt")
                    pw, pc, pm = save(PEER, env, tmp, peer_file, step)
                    peers.append((n, pw, pc, pm, growth.same_after_first_line(out_file, peer_file)))
                    os.remove(peer_file)
                os.remove(out_file)
                floor.append(growth.run([PYX, "--run", "floor"], env, tmp)[:3])
            med = lambda xs, i: statistics.median(x[i] for x in xs)
            rows.append((n, med(ours, 0), med(ours, 1), med(ours, 2), med(floor, 0), med(floor, 2), size, got))
        load = os.getloadavg()[0]
        print('REPORT SAVEAS "%s" of Canberra to Sat1 over its access intervals, pyx --run '
              '(medians of %d, load %.1f; %d s of access in the day):' % (STYLE, REPS, load, seconds))
        print("   asked     rows   wall s    CPU s   peak MB | floor wall s  floor MB |  file MB")
        for n, w, c, m, fw, fm, size, got in rows:
            print("  %7d %8d %8.2f %8.2f %9.1f | %12.2f %9.1f | %8.1f" % (n, got, w, c, m, fw, fm, size / 1e6))
        if len(rows) >= 2:
            (n0, *_), (n1, *_) = rows[0], rows[-1]
            et, em = growth.exponents(rows)
            print("  exponents from %d to %d rows, the report less the floor: time %.2f, memory %.2f" % (n0, n1, et, em))
            print("  the report's own peak memory at %d rows: %.1f MB" % (n1, rows[-1][3] - rows[-1][5]))
        if peers:
            print("  the peer build (one run a count):")
            print("   asked   wall s    CPU s   peak MB  the same file")
            for n, w, c, m, same in peers:
                print("  %7d %8.2f %8.2f %9.1f  %s" % (n, w, c, m, "yes" if same else "NO"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
