#!/usr/bin/env python3
"""A day of "Fixed Position" rows at 1 s over the command port, beside the same rows written
to a file by the program and beside the socket alone, while a second connection pings.

Usage: report_over_port.py PYX_BINARY DATA_DIR [REPETITIONS]

Sides, in an order that turns with every repetition:
  port      GETREPORT over the port, read a reply at a time (a recv for each header and line)
  port/buf  the same, read through a 1 MiB buffer
  export    REPORT EXPORT: the same lines to a file (the bytes the port's lines join to)
  saveas    REPORT SAVEAS: the laid-out report to a file
  socket    the socket alone: a trivial sender (a process of its own, on a loopback connection
            of its own) writes the bytes the port sent (acknowledgement, count and every header
            and line, in one block sent as the socket takes it, as the program sends a reply)
            for each request line; read a reply at a time as the port side is
  sock/buf  the same, read through a 1 MiB buffer
Each side is timed from the command to its last byte (to the acknowledgement for the files);
"to ACK" is the part before the acknowledgement came (the report's building, for the port).
"CPU" is the program's own (or the sender's) user and system time over that span. A second
connection, in a process of its own, pings the program every 10 ms throughout; its waits are
given for each side, and for the port sides split into those sent while the report was built
(before its acknowledgement came) and while it was being sent.
Prints medians and the ratios port / (export + socket).
"""
import os, shutil, socket, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pyx_port import serve  # noqa: E402

PYX, DATA = sys.argv[1], sys.argv[2]
REPS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
SPAN = '"1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00" 1'
OBJECT = "*/Satellite/tle-28057"
HDR = 40


class Frames:
    """Reads exact byte counts off a socket: a recv per piece, or through a buffer."""

    def __init__(self, s, buffered):
        self.s, self.f = s, (s.makefile("rb", buffering=1 << 20) if buffered else None)

    def read(self, n):
        if self.f:
            b = self.f.read(n)
            if len(b) != n:
                raise EOFError("the connection closed after %d of %d bytes" % (len(b), n))
            return b
        b = bytearray()
        while len(b) < n:
            c = self.s.recv(min(n - len(b), 1 << 20))
            if not c:
                raise EOFError("the connection closed")
            b += c
        return bytes(b)

    def ack(self, text):
        got = self.read(3)
        if got != b"ACK":
            raise RuntimeError("%s: %r" % (text, got + self.s.recv(100)))

    def reply(self):
        h = self.read(HDR).decode()
        return self.read(int(h.split()[1]))

    def lines(self):
        """A reply list: the count, then that many replies."""
        return [self.reply() for _ in range(int(self.reply()))]


def cpu(pid):
    f = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / os.sysconf("SC_CLK_TCK")


class Pyx:
    def __init__(self, tmp):
        self.tmp = tmp
        self.proc, self.port = serve(PYX, DATA, tmp)
        time.sleep(0.2)

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), 120)

    def stop(self):
        self.proc.kill()
        self.proc.wait()


# The pinger and the trivial sender run as processes of their own, so that neither shares
# the reader's interpreter lock.
PINGER = r"""
import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), 120)
s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
out = open(sys.argv[2], "w", buffering=1)
want = b"Pyx is aliveACK"
while True:
    t0 = time.monotonic()
    s.sendall(b"ZEPCONTROL / PING\n")
    got = b""
    while len(got) < len(want):
        d = s.recv(len(want) - len(got))
        if not d:
            sys.exit(0)
        got += d
    if got != want:
        sys.exit("the ping was answered %r" % got)
    out.write("%.6f %.6f\n" % (t0, time.monotonic() - t0))
    time.sleep(0.01)
"""

SENDER = r"""
import socket, sys
data = open(sys.argv[1], "rb").read()
l = socket.socket()
l.bind(("127.0.0.1", 0))
l.listen(4)
print(l.getsockname()[1], flush=True)
c, _ = l.accept()
c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
got = b""
while True:
    d = c.recv(100)
    if not d:
        break
    got += d
    while b"\n" in got:
        got = got.split(b"\n", 1)[1]
        c.sendall(data)
"""


def main():
    tmp = tempfile.mkdtemp(prefix="pyxbench")
    pyx = sender = pinger = None
    load0 = os.getloadavg()
    try:
        pyx = Pyx(tmp)
        a = pyx.connect()
        fa = Frames(a, False)
        for text in ("LOAD / Scenario %s/PyxData/Scenarios/Default/Default.sc" % DATA,
                     "TLEFILELOAD */ %s/PyxData/Scenarios/Default/Cbers2.tce" % DATA):
            a.sendall(text.encode() + b"\n")
            fa.ack(text)
        getreport = 'GETREPORT %s "Fixed Position" %s' % (OBJECT, SPAN)
        csv, txt = os.path.join(tmp, "fixed.csv"), os.path.join(tmp, "fixed.txt")
        export = 'REPORT %s EXPORT "Fixed Position" %s %s' % (OBJECT, csv, SPAN)
        saveas = 'REPORT %s SAVEAS "Fixed Position" %s %s' % (OBJECT, txt, SPAN)

        # What the port sends, byte for byte, for the trivial sender; and the same lines to
        # the file, which they must equal.
        a.sendall(getreport.encode() + b"\n")
        fa.ack(getreport)
        head = fa.read(HDR)
        count = fa.read(int(head.split()[1]))
        frames = [head, count]
        rows = []
        for _ in range(int(count)):
            h = fa.read(HDR)
            rows.append(fa.read(int(h.split()[1])))
            frames += [h, rows[-1]]
        wire = os.path.join(tmp, "wire")
        open(wire, "wb").write(b"ACK" + b"".join(frames))
        a.sendall(export.encode() + b"\n")
        fa.ack(export)
        same = open(csv, "rb").read() == b"\n".join(rows) + b"\n"
        if not same:
            raise RuntimeError("the lines over the port differ from the exported file's")

        sender = subprocess.Popen([sys.executable, "-c", SENDER, wire], stdout=subprocess.PIPE, text=True)
        sport = int(sender.stdout.readline())
        pings = os.path.join(tmp, "pings")
        pinger = subprocess.Popen([sys.executable, "-c", PINGER, str(pyx.port), pings])

        def over_port(buffered):
            f = Frames(a, buffered) if buffered else fa
            a.sendall(getreport.encode() + b"\n")
            f.ack(getreport)
            acked = time.monotonic()
            return acked, len(f.lines())

        def to_file(command):
            def run(_):
                a.sendall(command.encode() + b"\n")
                fa.ack(command)
                return None, 0
            return run

        to_sender = socket.create_connection(("127.0.0.1", sport), 120)
        to_sender.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def over_socket(buffered):
            f = Frames(to_sender, buffered)
            to_sender.sendall(b"GO\n")
            f.ack("the sender")
            return time.monotonic(), len(f.lines())

        sides = [("port", over_port, False, pyx.proc.pid), ("port/buf", over_port, True, pyx.proc.pid),
                 ("export", to_file(export), None, pyx.proc.pid),
                 ("saveas", to_file(saveas), None, pyx.proc.pid),
                 ("socket", over_socket, False, sender.pid), ("sock/buf", over_socket, True, sender.pid)]
        results = {name: [] for name, _, _, _ in sides}
        time.sleep(0.3)  # the pinger's first round trips
        for rep in range(REPS):
            k = rep % len(sides)
            for name, fn, arg, pid in sides[k:] + sides[:k]:
                c0, t0 = cpu(pid), time.monotonic()
                acked, n = fn(arg)
                t1 = time.monotonic()
                results[name].append((t1 - t0, cpu(pid) - c0, t0, acked, t1, n))
                time.sleep(0.05)
        pinger.kill()
        pinger.wait()
        waits = [tuple(map(float, l.split())) for l in open(pings).read().splitlines()]

        def ms(xs):
            return ("%7.1f %7.1f" % (statistics.median(xs) * 1e3, max(xs) * 1e3)) if xs else "      -       -"

        load1 = os.getloadavg()
        print("rows over the port: %d; port's lines == exported file: %s; load %.1f-%.1f (1 min)"
              % (len(rows), same, min(load0[0], load1[0]), max(load0[0], load1[0])))
        print("%-9s %9s %9s %9s   %-15s   %-15s   %-15s" % ("side", "median s", "to ACK s", "CPU s",
                                                             "pings med/max ms", "while built", "while sent"))
        med = {}
        for name, _, _, _ in sides:
            r = results[name]
            med[name] = statistics.median(x[0] for x in r)
            during, built, sent = [], [], []
            for t, _, t0, acked, t1, _ in r:
                for start, wait in waits:
                    if t0 <= start <= t1:
                        during.append(wait)
                        if acked is not None:
                            (built if start < acked else sent).append(wait)
            acks = [x[3] - x[2] for x in r if x[3] is not None]
            print("%-9s %9.3f %9s %9.3f   %s   %s   %s" % (name, med[name],
                                                       "%9.3f" % statistics.median(acks) if acks else "",
                                                       statistics.median(x[1] for x in r),
                                                       ms(during), ms(built) if built else " " * 15,
                                                       ms(sent) if sent else ""))
        for port, sock in (("port", "socket"), ("port/buf", "sock/buf")):
            print("%-9s / (export + %-8s) = %.3f / (%.3f + %.3f) = %.2f" %
                  (port, sock, med[port], med["export"], med[sock], med[port] / (med["export"] + med[sock])))
        print("port      / export            = %.2f   (port / saveas = %.2f)" %
              (med["port"] / med["export"], med["port"] / med["saveas"]))
    finally:
        for p in (pinger, sender):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        if pyx:
            pyx.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
