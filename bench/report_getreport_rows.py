#!/usr/bin/env python3
"""GETREPORT of "Fixed Position" over the command port, over row counts: time and peak memory,
beside REPORT EXPORT of the same lines to a file (which builds the report whole) and beside the
program with the scenario loaded and nothing asked (the floor).

Usage: report_getreport_rows.py [--access | --relposvel] PYX_BINARY DATA_DIR [REPETITIONS]
                                [ROWS ...]

With --access the report is the "AER" of the access from Canberra to Sat1 over its access
intervals (each a piece of the section), at the step that gives about ROWS rows: the day's
access time over ROWS, the access time counted once from its lines at a step of one second.
With --relposvel it is that access's "Rel Position Velocity" (each sample's light-time search
starting from the sample before's), a style written into a data folder of links to DATA_DIR's.

For each count (default 125000 250000 500000 1000000) and repetition, a program of its own is
started on a port, loads the default scenario and is asked for the day of Sat1's rows at the
step that gives ROWS rows; the reply is read through a 1 MiB buffer, the time taken from the
command to its last byte, and the program's peak resident memory (VmHWM) read before it is
stopped. The lines are checked against the exported file's, byte for byte. Printed are the
medians, the exponents of the report's share (less the floor) from the first count to the
last, and the ratio of the export's memory to the port's.
"""
import growth
import os
import shutil
import socket
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pyx_port import serve  # noqa: E402

RELPOS = "--relposvel" in sys.argv[1:]
ACCESS = "--access" in sys.argv[1:] or RELPOS
ARGS = [a for a in sys.argv[1:] if a not in ("--access", "--relposvel")]
PYX, DATA = os.path.abspath(ARGS[0]), os.path.abspath(ARGS[1])
REPS = int(ARGS[2]) if len(ARGS) > 2 else 3
ROWS = [int(r) for r in ARGS[3:]] or [125000, 250000, 500000, 1000000]
if ACCESS:
    STYLE = "Rel Position Velocity" if RELPOS else "AER"
    NAME = '"%s" of Canberra to Sat1' % STYLE
    ASK = 'GETREPORT */Facility/Canberra "' + STYLE + '" */Satellite/Sat1 %s'
    EXPORT = 'REPORT */Facility/Canberra EXPORT "' + STYLE + '" %s */Satellite/Sat1 %s'
else:
    NAME = '"Fixed Position"'
    ASK = 'GETREPORT */Satellite/Sat1 "Fixed Position" %s'
    EXPORT = 'REPORT */Satellite/Sat1 EXPORT "Fixed Position" %s %s'
DAY = '"1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00"'
HDR = 40


class Pyx:
    def __init__(self, tmp):
        self.proc, self.port = serve(PYX, DATA, tmp, {"TMPDIR": tmp, "QT_QPA_PLATFORM": "offscreen"})
        self.s = socket.create_connection(("127.0.0.1", self.port), 600)
        self.f = self.s.makefile("rb", buffering=1 << 20)

    def read(self, n):
        b = self.f.read(n)
        if len(b) != n:
            raise EOFError("the connection closed after %d of %d bytes" % (len(b), n))
        return b

    def say(self, text):
        self.s.sendall(text.encode() + b"\n")
        if self.read(3) != b"ACK":
            raise RuntimeError("refused: " + text)

    def peak_mb(self):
        for line in open("/proc/%d/status" % self.proc.pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
        return 0.0

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def one(tmp, command, lines):
    """Seconds from the command to its last byte, and the peak memory; the reply's lines."""
    p = Pyx(tmp)
    try:
        p.say("LOAD / Scenario %s/PyxData/Scenarios/Default/Default.sc" % DATA)
        if ACCESS:
            p.say("ACCESS */Facility/Canberra */Satellite/Sat1")
            p.read(int(p.read(HDR).split()[1]))  # the access intervals
        t0 = time.monotonic()
        got = None
        if command:
            p.say(command)
            if lines:
                count = int(p.read(int(p.read(HDR).split()[1])))
                got = [p.read(int(p.read(HDR).split()[1])) for _ in range(count)]
        return time.monotonic() - t0, p.peak_mb(), got
    finally:
        p.stop()


def main():
    global DATA
    tmp = tempfile.mkdtemp(prefix="pyx_getreport_rows_")
    try:
        if RELPOS:
            DATA = growth.data_with_styles(DATA, tmp, "Access", {STYLE: growth.relposvel_style(STYLE)})
        csv = os.path.join(tmp, "fixed.csv")
        rows = []
        # the rows a second of access gives
        seconds = len(one(tmp, ASK % (DAY + " 1"), True)[2]) - 2 if ACCESS else 0
        for n in ROWS:
            span = '%s %.9f' % (DAY, seconds / n if ACCESS else 86400.0 / (n - 1))
            port, export, floor = [], [], []
            for _ in range(REPS):
                w, m, got = one(tmp, ASK % span, True)
                port.append((w, m))
                we, me, _ = one(tmp, EXPORT % (csv, span), False)
                if open(csv, "rb").read() != b"\n".join(got) + b"\n":
                    raise RuntimeError("the lines over the port differ from the exported file's at %d rows" % n)
                export.append((we, me))
                floor.append(one(tmp, None, False)[:2])
            med = lambda xs, i: statistics.median(x[i] for x in xs)
            rows.append((n, med(port, 0), med(port, 0), med(port, 1), med(floor, 0), med(floor, 1),
                         med(export, 0), med(export, 1), os.path.getsize(csv), len(got)))
        print('GETREPORT %s over the port beside REPORT EXPORT (medians of %d, load %.1f):'
              % (NAME, REPS, os.getloadavg()[0]))
        print("     rows  lines | port s  port MB | export s  export MB | floor MB | csv MB | export/port MB")
        for n, w, _, m, _, fm, we, me, size, count in rows:
            print("  %7d %6d | %6.2f %8.1f | %8.2f %10.1f | %8.1f | %6.1f | %6.2f"
                  % (n, count, w, m, we, me, fm, size / 1e6, (me - fm) / max(m - fm, 1e-3)))
        if len(rows) > 1:
            ep = growth.exponents([r[:6] for r in rows])
            ee = growth.exponents([(r[0], r[6], r[6], r[7], 0.0, r[5]) for r in rows])
            print("  exponents %d to %d rows, less the floor: port time %.2f memory %.2f; export time "
                  "%.2f memory %.2f" % (rows[0][0], rows[-1][0], ep[0], ep[1], ee[0], ee[1]))
            print("  the port's own peak memory at %d rows: %.1f MB" % (rows[-1][0], rows[-1][3] - rows[-1][5]))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
