#!/usr/bin/env python3
"""A day of "Fixed Position" rows at 1 s over the command port, beside the same report
written to a file (REPORT SAVEAS over the same port), while a second connection pings.

Usage: report_over_port.py PYX_BINARY DATA_DIR [REPETITIONS]
Prints the median seconds of each side, their ratio, and the longest wait of the ping.
The pyx under test runs on a free loopback port with its own user folders.
"""
import os, re, shutil, socket, statistics, subprocess, sys, tempfile, threading, time

PYX, DATA = sys.argv[1], sys.argv[2]
REPS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
SPAN = '"1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00" 1'


def recvn(s, n):
    b = bytearray()
    while len(b) < n:
        c = s.recv(min(n - len(b), 1 << 20))
        if not c:
            raise EOFError("pyx closed the connection")
        b += c
    return bytes(b)


def command(s, text):
    s.sendall(text.encode() + b"\n")
    ack = recvn(s, 3)
    if ack != b"ACK":
        raise RuntimeError("%s: %r" % (text, ack + s.recv(100)))


def reply(s):
    h = recvn(s, 40).decode()
    return h, recvn(s, int(h.split()[1]))


def free_port():
    """pyx takes ports 5000 to 32000 only."""
    for _ in range(200):
        p = 5000 + int.from_bytes(os.urandom(2), "big") % 27000
        with socket.socket() as t:
            try:
                t.bind(("127.0.0.1", p))
                return p
            except OSError:
                pass
    raise RuntimeError("no free port")


class Pyx:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="pyxbench")
        prefs = open(os.path.join(DATA, "PyxData/Defaults/_Default.ap")).read()
        for k, v in (("AllowConnect", "On"), ("MaxConnections", "4"), ("PollPeriod", "5"),
                     ("Acknowledge", "On")):
            prefs = re.sub(r"(\n\s*%s\s+)\S+" % k, r"\g<1>" + v, prefs, count=1)
        prefs = re.sub(r"(DefaultScenario\s+)\S+", r"\1None", prefs)
        os.makedirs(os.path.join(self.tmp, "data/pyx/Defaults"))
        open(os.path.join(self.tmp, "data/pyx/Defaults/_Default.ap"), "w").write(prefs)
        env = dict(os.environ, PYX_HOME=DATA, HOME=self.tmp, XDG_DATA_HOME=self.tmp + "/data",
                   XDG_CONFIG_HOME=self.tmp + "/config")
        self.port = free_port()
        self.proc = subprocess.Popen([PYX, "-p", str(self.port)], env=env, cwd=self.tmp,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.2).close()
                break
            except OSError:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("pyx does not listen")
                time.sleep(0.05)
        time.sleep(0.2)

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), 60)

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def timed(pyx, a, text, read):
    """Seconds of one command on a, and the longest ping of a second connection meanwhile."""
    b = pyx.connect()
    waits, done = [], threading.Event()

    def ping():
        while not done.is_set():
            t0 = time.perf_counter()
            b.sendall(b"ZEPCONTROL / ACKON PING\n")
            if recvn(b, 15) != b"Pyx is aliveACK":
                raise RuntimeError("the ping was not answered")
            waits.append(time.perf_counter() - t0)
            time.sleep(0.02)

    th = threading.Thread(target=ping)
    th.start()
    t0 = time.perf_counter()
    command(a, text)
    rows = read(a)
    t1 = time.perf_counter()
    done.set()
    th.join()
    b.close()
    return t1 - t0, max(waits) if waits else 0.0, rows


def lines(a):
    _, count = reply(a)
    n = int(count)
    for _ in range(n):
        reply(a)
    return n


def main():
    pyx = Pyx()
    try:
        a = pyx.connect()
        command(a, "LOAD / Scenario %s/PyxData/Scenarios/Default/Default.sc" % DATA)
        command(a, "TLEFILELOAD */ %s/PyxData/Scenarios/Default/Cbers2.tce" % DATA)
        out = os.path.join(pyx.tmp, "fixed.txt")
        port, file = [], []
        for _ in range(REPS):
            port.append(timed(pyx, a, 'GETREPORT */Satellite/tle-28057 "Fixed Position" ' + SPAN, lines))
            file.append(timed(pyx, a, 'REPORT */Satellite/tle-28057 SAVEAS "Fixed Position" %s %s'
                              % (out, SPAN), lambda s: sum(1 for _ in open(out))))
        mp, mf = statistics.median(t for t, _, _ in port), statistics.median(t for t, _, _ in file)
        print("report of %d rows over the port   %8.3f s   longest ping %.3f s" %
              (port[0][2], mp, max(w for _, w, _ in port)))
        print("the same report to a file         %8.3f s   longest ping %.3f s" %
              (mf, max(w for _, w, _ in file)))
        print("ratio port / file                 %8.2f" % (mp / mf))
    finally:
        pyx.stop()


if __name__ == "__main__":
    main()
