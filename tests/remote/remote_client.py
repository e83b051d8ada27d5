#!/usr/bin/env python3
"""Drives a real pyx over loopback TCP and checks the wire byte for byte.

Usage: remote_client.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
Each case starts its own pyx on a free port with a fresh installation and user folder,
and kills it by its pid when done.
"""
import os, re, shutil, signal, socket, subprocess, sys, tempfile, time

PYX, DATA = sys.argv[1], sys.argv[2]
ONLY = sys.argv[3:]
HDR = 40

def ipc_block(**kw):
    s = {"AllowConnect": "On", "AllowAsync": "Off", "MaxConnections": "4",
         "MaxConnectionPoll": "0", "PollPeriod": "5", "MaxWriteRetries": "10",
         "Acknowledge": "On", "Error": "On", "Verbose": "Off"}
    s.update(kw)
    return "".join("    %-23s %s\n" % (k, v) for k, v in s.items())

# Deadlines are an idle machine's seconds times the suite's factor (see cmake/Pyx.cmake).
SLOW = float(os.environ.get("PYX_TEST_SLOWDOWN", "1") or 1)

def free_port():
    """A port in pyx's range (5000 to 32000) that nothing holds now. The kernel hands out
    ports above that range, so the port is picked here; pyx may still lose it to a run
    beside this one before it binds, which Pyx() sees and answers by starting again."""
    for _ in range(200):
        p = 5000 + int.from_bytes(os.urandom(2), "big") % 27000
        with socket.socket() as t:
            try:
                t.bind(("127.0.0.1", p))
                return p
            except OSError:
                pass
    raise RuntimeError("no free port")

def holds_port(pid, port):
    """Whether that process listens on that TCP port itself (a probe connection could reach
    another program's listener, and would take one of pyx's slots)."""
    try:
        mine = {os.readlink("/proc/%d/fd/%s" % (pid, f)) for f in os.listdir("/proc/%d/fd" % pid)}
        rows = open("/proc/%d/net/tcp" % pid).read().splitlines()[1:]
    except OSError:
        return False
    for r in rows:
        f = r.split()
        if f[1].endswith(":%04X" % port) and f[3] == "0A" and "socket:[%s]" % f[9] in mine:
            return True
    return False

class Pyx:
    def __init__(self, scenario=None, **ipc):
        """scenario: (NAME, {FILE: TEXT}) is installed as the bundled scenario NAME and
        loaded at start-up; without it no scenario is loaded."""
        self.tmp = tempfile.mkdtemp(prefix="pyxremote")
        inst = os.path.join(self.tmp, "install", "PyxData")
        os.makedirs(os.path.join(inst, "Defaults"))
        os.makedirs(os.path.join(inst, "Astro"))
        shutil.copy(os.path.join(DATA, "PyxData/Astro/LeapSecond.dat"), os.path.join(inst, "Astro"))
        os.symlink(os.path.join(DATA, "PyxData/CentralBodies"), os.path.join(inst, "CentralBodies"))
        if scenario:
            folder = os.path.join(inst, "Scenarios", scenario[0])
            os.makedirs(folder)
            for name, text in scenario[1].items():
                open(os.path.join(folder, name), "w").write(text)
        else:
            os.symlink(os.path.join(DATA, "PyxData/Scenarios"), os.path.join(inst, "Scenarios"))
        os.symlink(os.path.join(DATA, "PyxData/Databases"), os.path.join(inst, "Databases"))
        prefs = open(os.path.join(DATA, "PyxData/Defaults/_Default.ap")).read()
        prefs = re.sub(r"BEGIN Ipc\n.*?END Ipc", "BEGIN Ipc\n" + ipc_block(**ipc) + "END Ipc",
                       prefs, flags=re.S)
        if scenario:
            prefs = re.sub(r"(DefaultScenario\s+Scenario\s+)\S+", r"\g<1>" + scenario[0], prefs)
        else:
            prefs = re.sub(r"(DefaultScenario\s+)\S+", r"\1None", prefs)
        open(os.path.join(inst, "Defaults", "_Default.ap"), "w").write(prefs)
        self.env = dict(os.environ, PYX_HOME=os.path.join(self.tmp, "install"),
                        HOME=os.path.join(self.tmp, "home"),
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"), TMPDIR=self.tmp)
        for attempt in range(5):
            if self.start():
                break
        else:
            raise AssertionError("pyx found five ports taken:\n" + self.stderr())

    def start(self):
        """pyx started on a free port: answers False when another program took the port
        first (pyx says it cannot listen and ends)."""
        self.port = free_port()
        self.err = open(os.path.join(self.tmp, "stderr"), "w+")
        self.proc = subprocess.Popen([PYX, "-p", str(self.port)], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=self.err, cwd=self.tmp)
        deadline = time.time() + 60 * SLOW
        while time.time() < deadline:
            if self.proc.poll() is not None:
                if "Error binding to socket" in self.stderr():
                    self.err.close()
                    return False
                raise AssertionError("pyx ended at start-up:\n" + self.stderr())
            if holds_port(self.proc.pid, self.port):
                return True
            time.sleep(0.05)
        raise AssertionError("pyx does not listen on %d after %d s" % (self.port, 60 * SLOW))

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), 5 * SLOW)
        s.settimeout(5 * SLOW)
        return s

    def stderr(self):
        self.err.flush()
        return open(self.err.name, errors="replace").read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)
        self.err.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

def recv_exact(s, n):
    out = b""
    while len(out) < n:
        b = s.recv(n - len(out))
        if not b:
            raise AssertionError("peer closed after %r" % out)
        out += b
    return out

def reply(s, word):
    """One reply behind a 40-byte header: answers the data."""
    h = recv_exact(s, HDR).decode()
    m = re.match(r"(\S+) (\d+)( *)$", h)
    assert m and m.group(1) == word and len(h) == HDR, "bad header %r" % h
    return recv_exact(s, int(m.group(2)))

def packet(s):
    h = recv_exact(s, 42).decode()
    assert h[:9 - 2] == "QRV4210", h
    nlen = int(h[7:9]); name = h[9:24]; ident = h[24:30]
    count, num, dlen = int(h[30:34]), int(h[34:38]), int(h[38:42])
    assert name[:nlen].strip() == name.strip() and len(name.strip()) == nlen, h
    return name.strip(), ident.strip(), count, num, recv_exact(s, dlen)

def no_data(s, wait=0.4):
    s.settimeout(wait)
    try:
        d = s.recv(100)
        return d == b"" and False
    except socket.timeout:
        return True
    finally:
        s.settimeout(5)

CASES = {}
def case(f):
    CASES[f.__name__] = f
    return f

@case
def framing(p):
    s = p.connect()
    # a command split over two reads runs once
    s.sendall(b"GETIPCVE"); time.sleep(0.1); s.sendall(b"RSION /\n")
    assert recv_exact(s, 3) == b"ACK"
    assert reply(s, "GETIPCVERSION") == b"ZEPv4.0"
    # ';' after a line end: the line end stays inside the first command
    s.sendall(b"GETIPCVERSION /\nX;GETIPCVERSION /\n")
    for _ in range(2):
        assert recv_exact(s, 3) == b"ACK" and reply(s, "GETIPCVERSION") == b"ZEPv4.0"
    # a NUL ends a command too
    s.sendall(b"CHECKSCENARIO /\0")
    assert recv_exact(s, 3) == b"ACK" and reply(s, "CHECKSCENARIO") == b"0\n"
    # 1024 bytes without a line end: that line is refused once, the next one runs
    s.sendall(b"DOESOBJEXIST / " + b"x" * 1100 + b"\nGETIPCVERSION /\n")
    assert recv_exact(s, 4) == b"NACK"
    assert recv_exact(s, 3) == b"ACK" and reply(s, "GETIPCVERSION") == b"ZEPv4.0"
    assert no_data(s)
    # a command word without a blank, binary garbage: refused, the connection stays served
    s.sendall(b"GETIPCVERSION\n\x01\xff\x02 \xfe\n")
    assert recv_exact(s, 8) == b"NACKNACK"
    s.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(s, 15) == b"Pyx is aliveACK"

@case
def control_words(p):
    s = p.connect()
    s.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(s, 12) == b"Pyx is alive" and recv_exact(s, 3) == b"ACK"
    s.sendall(b"IPCCONTROL /x ACKOFF\n")          # a bad control path applies nothing
    assert recv_exact(s, 4) == b"NACK"
    s.sendall(b"ZEPCONTROL / FROB\n")
    assert recv_exact(s, 4) == b"NACK"
    s.sendall(b"ZEPCONTROL / ASYNCON\n")          # refused while AllowAsync is off
    assert recv_exact(s, 4) == b"NACK"
    s.sendall(b"ZEPCONTROL / ACKOFF ECHOON\n")
    assert no_data(s)                             # echo was off when it came, no ack now
    s.sendall(b"ZEPCONTROL / PING\n")             # echo first, then the answer, no ack
    got = recv_exact(s, len(b"ZEPCONTROL / PING") + 12)
    assert got == b"ZEPCONTROL / PINGPyx is alive", got
    s.sendall(b"ZEPCONTROL / ECHOOFF ACKON\n")
    assert recv_exact(s, len(b"ZEPCONTROL / ECHOOFF ACKON")) == b"ZEPCONTROL / ECHOOFF ACKON"
    assert recv_exact(s, 3) == b"ACK"
    # DISCONNECT sends what came before it, then closes
    s.sendall(b"GETIPCVERSION /;ZEPCONTROL / DISCONNECT\n")
    assert recv_exact(s, 3) == b"ACK" and reply(s, "GETIPCVERSION") == b"ZEPv4.0"
    assert s.recv(10) == b""

@case
def units_and_versions(p):
    s = p.connect()
    table = [(b"SETUNITS / km", b"ACK"), (b"SETUNITS / LOCAL", b"ACK"), (b"SETUNITS / parsec", b"NACK"),
             (b"SETIPCVERSION / 3.0", b"ACK"), (b"SETIPCVERSION / 5.0", b"NACK"),
             (b"SETIPCVERSION / 3.1", b"NACK"), (b"STOPWATCH / START", b"ACK"),
             (b"STOPWATCH / LAP", b"NACK"), (b"NEW / Scenario", b"NACK"),
             (b"NEW / Scenario s.1", b"NACK"), (b"UNLOAD / */Facility/none", b"NACK"),
             (b"LOAD / */Facility", b"NACK"), (b"IPCFILE / /no/such/file", b"NACK"),
             (b"NOSUCHCOMMAND /", b"NACK"), (b"GETIPCVERSION /nowhere", b"NACK")]
    for cmd, want in table:
        s.sendall(cmd + b"\n")
        try:
            got = recv_exact(s, len(want))
        except socket.timeout:
            raise AssertionError("no answer to %r" % cmd)
        assert got == want, (cmd, want, got)
    s.sendall(b"GETIPCVERSION /\n")
    assert recv_exact(s, 3) == b"ACK" and reply(s, "GETIPCVERSION") == b"ZEPv3.0"
    # STOP twice without a new START adds the time since START once
    time.sleep(0.2)
    s.sendall(b"STOPWATCHGET / STOP\n"); assert recv_exact(s, 3) == b"ACK"
    t1 = float(reply(s, "STOPWATCHGET"))
    time.sleep(0.3)
    s.sendall(b"STOPWATCHGET / STOP\n"); assert recv_exact(s, 3) == b"ACK"
    t2 = float(reply(s, "STOPWATCHGET"))
    assert 0.15 < t1 < 5 and t2 == t1, (t1, t2)

@case
def objects(p):
    s = p.connect()
    def ok(cmd, want=b"ACK"):
        s.sendall(cmd + b"\n")
        got = recv_exact(s, len(want))
        assert got == want, (cmd, got)
    ok(b"NEW / Scenario sc1")
    ok(b"NEW / Scenario sc2", b"NACK")           # one scenario only
    ok(b"NEW / */Facility fac1")
    ok(b"NEW / */Facility fac1", b"NACK")
    ok(b"NEW / */Facility fac1 ignore")
    ok(b"NEW / */Target tgt1")
    ok(b"ALLINSTANCENAMES /")
    assert reply(s, "ALLINSTANCENAMES") == \
        b" /Scenario/sc1 /Scenario/sc1/Facility/fac1 /Scenario/sc1/Target/tgt1\n"
    ok(b"DOESOBJEXIST / */Facility/fac1"); assert reply(s, "DOESOBJEXIST") == b"1"
    ok(b"DOESOBJEXIST / */Facility/nope"); assert reply(s, "DOESOBJEXIST") == b"0"
    ok(b"CHECKSCENARIO /"); assert reply(s, "CHECKSCENARIO") == b"1\n"
    d = save(p, ok, b"*/Facility/fac1")
    assert os.path.exists(os.path.join(d, "fac1.f")), os.listdir(d)
    ok(b"UNLOAD / */Facility/fac1")
    ok(b"DOESOBJEXIST / */Facility/fac1"); assert reply(s, "DOESOBJEXIST") == b"0"
    ok(b"LOAD / */Facility " + os.path.join(d, "fac1.f").encode())
    ok(b"DOESOBJEXIST / */Facility/fac1"); assert reply(s, "DOESOBJEXIST") == b"1"
    # a list reply: count header, count line, then each entry
    ok(b"GETACCESSES /")
    h = recv_exact(s, HDR)
    assert h == b"GETACCESSES 2\n".ljust(HDR), h
    assert recv_exact(s, 2) == b"0\n"
    # the star and the setters: an unknown constraint word is named in the post
    ok(b"NEW / */Star st1")
    ok(b"SETCONSTRAINT */Star/st1 frobnicate 10", b"NACK")
    ok(b"SETCONSTRAINT */Star/st1 MINRANGE", b"NACK")
    ok(b"LABEL */Star/st1 maybe", b"NACK")
    ok(b"LABEL */Star/st1 ON")
    ok(b"UNLOAD / */Scenario", b"NACK")
    ok(b"UNLOAD / */")
    ok(b"CHECKSCENARIO /"); assert reply(s, "CHECKSCENARIO") == b"0\n"
    time.sleep(0.2)
    err = p.stderr()
    assert "Pyx/ZEP: Unrecognized parameter: FROBNICATE for SETCONSTRAINT" in err, err[-2000:]
    assert "Pyx/ZEP: Missing parameter: MINRANGE for SETCONSTRAINT" in err
    assert "Pyx/ZEP: Instance /Application/PYX/Scenario/sc1/Facility/fac1 already exists" in err or \
        "already exists" in err

def fill_dump(s, total):
    """Creates facilities until the INIT dump ("INIT" and the paths) is `total` bytes."""
    def ok(cmd):
        s.sendall(cmd + b"\n"); assert recv_exact(s, 3) == b"ACK", cmd
    ok(b"NEW / Scenario sc1")
    size = len("INIT") + len(" /Scenario/sc1")
    i = 0
    while size < total:
        room = total - size - len(" /Scenario/sc1/Facility/")
        name = "f%d_" % i
        if room <= 30 + len(name):
            name = (name + "x" * 30)[:max(room, 1)] if room < 30 else name + "x" * (min(room - 40, 30 - len(name)) if room > 60 else 0)
        name = name[:30]
        if room < len(name):
            raise AssertionError("cannot reach %d" % total)
        ok(b"NEW / */Facility " + name.encode())
        size += len(" /Scenario/sc1/Facility/") + len(name)
        i += 1
    assert size == total, size

@case
def async_packets(p):
    s = p.connect()
    fill_dump(s, 1024)
    s.sendall(b"ZEPCONTROL / ASYNCON\n")
    n, i, c, k, d = packet(s)
    assert (n, c, k, d) == ("ACK", 1, 1, b"ZEPCONTROL"), (n, c, k, d)
    s.sendall(b"ASYNCCONTROL {a1} / PROVIDE ALL PRESENCE\n")
    # 1024 bytes of dump go as two packets: 1024 and an empty one
    parts = [packet(s) for _ in range(2)]
    assert [(x[0], x[1], x[2], x[3], len(x[4])) for x in parts] == \
        [("ASYNCCONTROL", "A1", 2, 1, 1024), ("ASYNCCONTROL", "A1", 2, 2, 0)], parts
    assert parts[0][4].startswith(b"INIT /Scenario/sc1 ")
    n, i, c, k, d = packet(s)
    assert (n, i, d) == ("ACK", "A1", b"ASYNCCONTROL")
    # a new object is announced to both registrations, the newer first, before the ack
    s.sendall(b"NEW {n2} / */Facility fnew\n")
    a, b = packet(s), packet(s)
    assert a[4] == b"NEW /Application/PYX/Scenario/sc1/Facility/fnew" and a[4] == b[4], (a, b)
    n, i, c, k, d = packet(s)
    assert (n, i, d) == ("ACK", "N2", b"NEW")
    s.sendall(b"UNLOAD / */Facility/fnew\n")
    a, b = packet(s), packet(s)
    assert a[4] == b"UNLOAD /Application/PYX/Scenario/sc1/Facility/fnew", a
    assert packet(s)[0] == "ACK"
    # a braced identifier longer than the header's six characters is refused
    s.sendall(b"GETIPCVERSION {toolong7} /\n")
    n, i, c, k, d = packet(s)
    assert n == "NACK" and len(i) <= 6
    # a reply text goes as one packet named by the command word
    s.sendall(b"GETIPCVERSION {v} /\n")
    assert packet(s)[0] == "ACK"
    n, i, c, k, d = packet(s)
    assert (n, i, c, k, d) == ("GETIPCVERSION", "V", 1, 1, b"ZEPv4.0"), (n, i, c, k, d)
    s.sendall(b"ASYNCCONTROL / CLEAR;ZEPCONTROL / ASYNCOFF\n")
    time.sleep(0.3)

@case
def async_ten_packets(p):
    s = p.connect()
    fill_dump(s, 10000)
    s.sendall(b"ZEPCONTROL / ASYNCON\n"); packet(s)
    s.sendall(b"ASYNCCONTROL {b} / PROVIDE STATE\n")
    parts = [packet(s) for _ in range(10)]
    assert [len(x[4]) for x in parts] == [1024] * 9 + [784], [len(x[4]) for x in parts]
    assert all(x[2] == 10 for x in parts) and [x[3] for x in parts] == list(range(1, 11))
    assert packet(s)[0] == "ACK"
    # a second PROVIDE of a kind it has sends no second dump
    s.sendall(b"ASYNCCONTROL {c} / PROVIDE STATE\n")
    assert packet(s)[:2] == ("ACK", "C")

@case
def numbers_wrap(p):
    s = p.connect()
    s.settimeout(120)
    s.sendall(b"ZEPCONTROL / ASYNCON\n")
    start = int(packet(s)[1])
    s.sendall(b"ZEPCONTROL / ACKOFF\n")               # start + 1
    k = 99999 - start - 2                             # up to 099998
    line = b"SETUNITS / km;" * 50 + b"\n"           # a text needs its line end
    s.sendall(line * (k // 50) + b"SETUNITS / km;" * (k % 50) + b"\n")
    s.sendall(b"ZEPCONTROL / ACKON\n")
    first = packet(s)
    assert first[1] in ("099998", "099999", "000000"), first
    # the numbers run to 99999 in six digits, then start again at 000000
    ids = []
    for _ in range(3):
        s.sendall(b"GETIPCVERSION /\n")
        ids.append(packet(s)[1])
        packet(s)
    nums = [int(first[1])] + [int(x) for x in ids]
    assert all(len(x) == 6 for x in ids), ids
    assert [(n + 1) % 100000 for n in nums[:-1]] == nums[1:], nums
    assert 0 in nums, nums

@case
def connections(p):
    # peers that leave free their slot: more than MaxConnections in turn are all served
    for _ in range(4):
        s = p.connect()
        s.sendall(b"ZEPCONTROL / PING\n")
        assert recv_exact(s, 15) == b"Pyx is aliveACK"
        s.close()
        time.sleep(0.05)
    a, b = p.connect(), p.connect()
    for s in (a, b):
        s.sendall(b"ZEPCONTROL / PING\n")
    for s in (a, b):
        assert recv_exact(s, 15) == b"Pyx is aliveACK"
    c = p.connect()                                 # the table holds two: told so at once
    c.sendall(b"ZEPCONTROL / PING\n")
    assert c.recv(200).startswith(b"Pyx: connection refused: all 2 connection slots are in use")
    for s in (a, b):
        s.sendall(b"ZEPCONTROL / PING\n")
        assert recv_exact(s, 15) == b"Pyx is aliveACK"
    time.sleep(0.1)
    assert "Maximum Connections reached (2),  No more connection attempts serviced" in p.stderr()
    # the listener is bound to loopback only
    port = "%04X" % p.port
    rows = [l.split() for l in open("/proc/net/tcp").read().splitlines()[1:]]
    mine = [r[1] for r in rows if r[1].endswith(":" + port) and r[3] == "0A"]
    assert mine == ["0100007F:" + port], mine

@case
def stalled_peer(p):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", p.port))
    s.sendall(b"NEW / Scenario sc1\n")
    assert recv_exact(s, 3) == b"ACK"
    for i in range(40):
        s.sendall(b"NEW / */Facility a_rather_long_facility_nam%d\n" % i)
    time.sleep(0.5)
    for _ in range(60):                               # ~6 MB the peer never reads
        s.sendall(b"ALLINSTANCENAMES /;" * 50 + b"\n")
    o = p.connect()
    t0 = time.time()
    o.sendall(b"ZEPCONTROL / PING\n")                # pyx keeps serving the others
    assert recv_exact(o, 15) == b"Pyx is aliveACK"
    assert time.time() - t0 < 1.0
    # with MaxWriteRetries 0 the stalled peer is dropped after a second without progress
    deadline = time.time() + 30
    while time.time() < deadline and "takes no data, connection closed" not in p.stderr():
        time.sleep(0.2)
    assert "takes no data, connection closed" in p.stderr()
    s.settimeout(2)
    got = b""
    try:
        while True:
            d = s.recv(65536)
            if not d:
                break
            got += d
    except (ConnectionResetError, socket.timeout):
        pass
    # Of about 6 MB, the peer gets at most what the kernel had already taken into pyx's
    # send buffer (autotuned up to tcp_wmem's maximum) and its own small receive buffer.
    try:
        with open("/proc/sys/net/ipv4/tcp_wmem") as f:
            wmem = int(f.read().split()[2])
    except (OSError, ValueError, IndexError):
        wmem = 4 * 1024 * 1024
    assert len(got) < min(5500000, wmem + 512 * 1024), (len(got), wmem)  # cut off, not served
    o.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(o, 15) == b"Pyx is aliveACK"

@case
def quit_ends_pyx(p):
    s = p.connect()
    s.sendall(b"ZEPCONTROL / QUITPYX\n")
    assert p.proc.wait(30) == 0

@case
def transcript_socat_nc(p):
    script = b"ZEPCONTROL / PING\nGETIPCVERSION /\nZEPCONTROL / DISCONNECT\n"
    want = b"Pyx is aliveACKACK" + b"GETIPCVERSION 7".ljust(HDR) + b"ZEPv4.0"
    for tool in (["socat", "-t5", "-", "TCP:127.0.0.1:%d" % p.port],
                 ["nc", "-q", "5", "127.0.0.1", str(p.port)]):
        r = subprocess.run(tool, input=script, capture_output=True, timeout=20)
        assert r.stdout == want, (tool[0], r.stdout)

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "remote")

def run_file(p, path):
    r = subprocess.run([PYX, "--run", path], env=p.env, capture_output=True, timeout=120, cwd=p.tmp)
    return r.returncode, r.stdout.decode(), r.stderr.decode()

@case
def command_files(p):
    work = os.path.join(p.tmp, "cmds")
    os.makedirs(work)
    good = shutil.copy(os.path.join(FIXTURES, "good.cmd"), work)
    code, out, err = run_file(p, good)
    assert code == 0, (code, err[-800:])
    # comments and blank lines are skipped; each reply line is printed and kept in FILE.out
    want = ["DOESOBJEXIST 1".ljust(HDR), "1",
            "ALLINSTANCENAMES 45".ljust(HDR), " /Scenario/run1 /Scenario/run1/Facility/fac1", ""]
    assert out.splitlines() == want, out
    assert open(good + ".out").read().splitlines() == want
    bad = shutil.copy(os.path.join(FIXTURES, "failing.cmd"), work)
    code, out, err = run_file(p, bad)
    assert code == 1 and "cmd: 'NEW / */Nothing x' failed" in err, (code, err[-800:])
    assert out.splitlines() == ["CHECKSCENARIO 2".ljust(HDR), "1", ""], out
    # replies that cannot be written are dropped; the commands still run
    ro = os.path.join(p.tmp, "ro")
    os.makedirs(ro)
    shutil.copy(os.path.join(FIXTURES, "good.cmd"), ro)
    os.chmod(ro, 0o555)
    try:
        code, out, err = run_file(p, os.path.join(ro, "good.cmd"))
        if os.geteuid() != 0:
            assert "Cannot write the replies to" in err, err[-800:]
        assert code == 0 and "1" in out.splitlines(), (code, out)
    finally:
        os.chmod(ro, 0o755)
    code, out, err = run_file(p, os.path.join(work, "missing.cmd"))
    assert code == 2 and "cannot read the command file" in err, (code, err)
    # IPCFILE over a connection runs the file one line per poll
    s = p.connect()
    s.sendall(b"IPCFILE / ${PYX_HOME}/../cmds/good.cmd\n")
    assert recv_exact(s, 3) == b"ACK"
    deadline = time.time() + 10
    while time.time() < deadline:
        s.sendall(b"DOESOBJEXIST / */Facility/fac1\n")
        assert recv_exact(s, 3) == b"ACK"
        if reply(s, "DOESOBJEXIST") == b"1":
            break
        time.sleep(0.05)
    else:
        raise AssertionError("IPCFILE did not run")

def expect(s, cmd, want=b"ACK"):
    """Sends one command and checks the bytes that come back first."""
    s.sendall(cmd + b"\n")
    got = recv_exact(s, len(want))
    assert got == want, (cmd, want, got)

def session(p, *setup):
    """A new connection and its ok(cmd, want=b"ACK"), once each set-up command is acknowledged."""
    s = p.connect()
    ok = lambda cmd, want=b"ACK": expect(s, cmd, want)
    for cmd in setup:
        ok(cmd)
    return s, ok

def save(p, ok, obj, tag="saved"):
    """SAVE of the object into a new folder of that name in the run's folder; the folder."""
    d = os.path.join(p.tmp, tag)
    os.makedirs(d)
    ok(b"SAVE / " + obj + b" " + d.encode())
    return d

@case
def star_rename(p):
    s = p.connect()
    ok = lambda cmd, want=b"ACK": expect(s, cmd, want)
    def exists(path):
        ok(b"DOESOBJEXIST / " + path)
        return reply(s, "DOESOBJEXIST") == b"1"
    ok(b"NEW / Scenario sc1")
    ok(b"NEW / */Star st1")
    ok(b"NEW / */Star st3")
    s.sendall(b"ZEPCONTROL / ASYNCON\n")
    assert packet(s)[0] == "ACK"
    s.sendall(b"ASYNCCONTROL {r} / PROVIDE PRESENCE\n")
    while packet(s)[0] != "ACK":                  # the dump of what exists, then the ack
        pass
    # a rename is told to the registration before it is acknowledged
    s.sendall(b"RENAME */Star/st1 st2 more words\n")
    n, i, c, k, d = packet(s)
    assert (n, i) == ("ASYNCCONTROL", "R") and \
        d == b"RENAME /Application/PYX/Scenario/sc1/Star/st1 /Application/PYX/Scenario/sc1/Star/st2", d
    n, i, c, k, d = packet(s)
    assert (n, d) == ("ACK", b"RENAME"), (n, d)
    s.sendall(b"ASYNCCONTROL / CLEAR;ZEPCONTROL / ASYNCOFF\n")
    assert packet(s)[0] == "ACK" and recv_exact(s, 3) == b"ACK"
    assert exists(b"*/Star/st2") and not exists(b"*/Star/st1")
    # refused: no name, a name with a period, a name in use; nothing changes
    for bad in [b"RENAME */Star/st2", b"RENAME */Star/st2 a.b", b"RENAME */Star/st2 st3",
                b"RENAME */Star/none st4"]:
        ok(bad, b"NACK")
    assert exists(b"*/Star/st2") and exists(b"*/Star/st3") and not exists(b"*/Star/st4")
    d = save(p, ok, b"*/Star/st2")
    assert os.listdir(d) == ["st2.st"], os.listdir(d)
    assert "st2" in open(os.path.join(d, "st2.st")).read()

@case
def scenario_commands(p):
    s = p.connect()
    ok = lambda cmd, want=b"ACK": expect(s, cmd, want)
    def text(cmd, word):
        ok(cmd)
        return reply(s, word)
    ok(b"LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc")
    sc = b"*/"
    # the epoch in the connection's date format, without quotes
    got = text(b"GETEPOCH " + sc, "GETEPOCH")
    assert got == b"1 Jul 2007 12:00:00.00", got
    ok(b"SETUNITS / EPOCHSEC")
    got = text(b"GETEPOCH " + sc, "GETEPOCH")
    assert got == b"0.000000", got
    ok(b"SETUNITS / GREG")
    # the connection's own units, byte for byte
    got = text(b"SHOWUNITS " + sc + b" CONNECT", "SHOWUNITS")
    assert got == b" \nDistanceUnit  Meter;\nTimeUnit      Second;\nDateFormat    Gregorian;\n", got
    ok(b"SETUNITS / FEET")
    got = text(b"SHOWUNITS " + sc + b" connect", "SHOWUNITS")
    assert got.split(b"\n")[1] == b"DistanceUnit  Feet", got
    ok(b"SHOWUNITS " + sc + b" NOTHING", b"NACK")             # refused: no such units to show
    # SETGUIUNITS: the keyword table, prefixes where it has them; SHOWUNITS GUI shows each
    for cmd, want, line in [(b"DISTANCE METERS", b"ACK", b"DistanceUnit   Meters; "),
                            (b"DISTANCE KILOMETERS", b"ACK", b"DistanceUnit   Kilometers; "),
                            (b"DISTANCE KILOMETRE", b"NACK", b"DistanceUnit   Kilometers; "),
                            (b"POWER MW", b"ACK", b"PowerUnit   Milliwatts; "),
                            (b"POWER MGW", b"ACK", b"PowerUnit   Megawatts; "),
                            (b"DATE EPOCHSEC", b"ACK", b"DateFormat   EpochSeconds; "),
                            (b"DATE GMT", b"ACK", b"DateFormat   GregorianUTC; "),
                            (b"TIME", b"NACK", None), (b"FROB KM", b"NACK", None)]:
        ok(b"SETGUIUNITS " + sc + b" " + cmd, want)
        if line:
            gui = text(b"SHOWUNITS " + sc + b" GUI", "SHOWUNITS")
            assert gui.startswith(b" \n") and line in gui.split(b"\n"), (cmd, gui)
    # SETREPORTUNITS changes the report set only
    ok(b"SETREPORTUNITS " + sc + b" TIME HOURS")
    assert b"TimeUnit   Hours; " in text(b"SHOWUNITS " + sc + b" REPORT", "SHOWUNITS").split(b"\n")
    assert b"TimeUnit   Hours; " not in text(b"SHOWUNITS " + sc + b" GUI", "SHOWUNITS").split(b"\n")
    # the access listing of the scenario; a word other than ELIMDUPS... fails
    ok(b"ALLACCESS " + sc + b" ELIMDUPSX")
    got = list_reply(s, "ALLACCESS")
    assert got and all(l.startswith(b"/Application/PYX/Scenario/Default/") for l in got), got
    ok(b"ALLACCESS " + sc + b" FROB", b"NACK")
    ok(b"ACCESSGFX " + sc + b" YES OFF", b"NACK")
    ok(b"ACCESSGFX " + sc + b" YES OFF TRUE")
    # batch mode: a second ON keeps what the first gathered
    ok(b"BATCHGRAPHICS " + sc + b" ON")
    ok(b"NEW / */Facility b1")
    ok(b"BATCHGRAPHICS " + sc + b" on")
    ok(b"NEW / */Facility b2")
    ok(b"BATCHGRAPHICS " + sc + b" OFF")
    ok(b"BATCHGRAPHICS " + sc + b" MAYBE", b"NACK")
    # RENAME: the scenario and what is below it are known by the new path
    ok(b"RENAME " + sc + b" Renamed")
    ok(b"DOESOBJEXIST / /Scenario/Renamed/Facility/Goldstone"); assert reply(s, "DOESOBJEXIST") == b"1"
    ok(b"RENAME " + sc + b" bad.name", b"NACK")
    ok(b"NOSUCHWORD " + sc, b"NACK")
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")

def list_reply(s, word):
    """A reply list: the count header and line, then one header and entry each."""
    h = recv_exact(s, HDR).decode()
    m = re.match(r"(\S+) (\d+)\n( *)$", h)
    assert m and m.group(1) == word, "bad count header %r" % h
    n = int(recv_exact(s, int(m.group(2))).decode())
    return [reply(s, word) for _ in range(n)]

@case
def reports(p):
    # a style of the installation's library, for facilities
    styles = os.path.join(p.tmp, "install", "PyxData", "Styles", "Facility")
    os.makedirs(styles)
    shutil.copy(os.path.join(FIXTURES, "Fac_Pos.rst"), styles)
    s = p.connect()
    ok = lambda cmd, want=b"ACK": expect(s, cmd, want)
    ok(b"LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc")
    gold = b"*/Facility/Goldstone"
    rows = [b'"Lat (deg)","Lon (deg)"', b"35.4259,-116.8895", b""]
    ok(b'GETREPORT ' + gold + b' "Fac Pos"')
    got = list_reply(s, "GETREPORT")
    assert got == rows, got
    out = os.path.join(p.tmp, "out")
    os.makedirs(out)
    csv = os.path.join(out, "gold.csv").encode()
    ok(b'REPORT ' + gold + b' EXPORT "Fac Pos" ' + csv)
    assert open(csv, "rb").read() == b"\n".join(rows) + b"\n", open(csv, "rb").read()
    laid = os.path.join(out, "gold-laid.csv").encode()
    ok(b'REPORT ' + gold + b' exportcomplete "Fac Pos" ' + laid)
    assert open(laid, "rb").read().splitlines()[:2] == [b'"Lat (deg)","Lon (deg)",', b"35.4259,-116.8895,"]
    txt = os.path.join(out, "gold.txt").encode()
    ok(b'REPORT ' + gold + b' SaveAs "Fac Pos" ' + txt)
    text = open(txt, "rb").read().decode().splitlines()
    assert [l.split() for l in text if l.strip()][-1] == ["35.4259", "-116.8895"], text
    # refused, and the connection stays served: syntax, style, file, windows not in this build
    for bad in [b'REPORT ' + gold + b' EXPORT Fac Pos ' + csv,
                b'REPORT ' + gold + b' EXPORT "Fac Pos"',
                b'REPORT ' + gold + b' FROB "Fac Pos" ' + csv,
                b'REPORT ' + gold + b' EXPORT "No Such" ' + csv,
                b'REPORT ' + gold + b' EXPORT "Fac Pos" ' + os.path.join(out, "no", "dir", "x.csv").encode(),
                b'GETREPORT ' + gold + b' "Fac Pos" "1 Jan 2000 00:00:00.00"',
                b'REPORT ' + gold + b' DISPLAY "Fac Pos"',
                b'GRAPH ' + gold + b' DISPLAY "Fac Pos"',
                b'GRAPH ' + gold + b' SAVEAS "Fac Pos" ' + os.path.join(out, "g.png").encode()]:
        ok(bad, b"NACK")
    assert not os.path.exists(os.path.join(out, "g.png"))
    assert open(csv, "rb").read() == b"\n".join(rows) + b"\n"  # a refused export keeps the file
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")

@case
def application_commands(p):
    s = p.connect()
    ok = lambda cmd, want=b"ACK": expect(s, cmd, want)
    def text(cmd, word):
        ok(cmd)
        return reply(s, word)
    # the default folder: asked both ways, set only to a folder that exists
    db = text(b"GETDB /", "GETDB")
    assert text(b"GETDEFAULTDIR /", "GETDEFAULTDIR") == db
    ok(b"SETDEFAULTDIR / /no/such/dir", b"NACK")
    assert text(b"GETDB /", "GETDB") == db
    saved = os.path.join(p.tmp, "saved")
    os.makedirs(saved)
    ok(b"SETDEFAULTDIR / " + saved.encode())
    assert text(b"GETDEFAULTDIR /", "GETDEFAULTDIR") == saved.encode()
    # the aliases of the version words
    ok(b"SETCONVERSION / 2.0")
    assert text(b"GETCONVERSION /", "GETCONVERSION") == b"ZEPv2.0"
    assert text(b"GETIPCVERSION /", "GETIPCVERSION") == b"ZEPv2.0"
    # RELOAD: a satellite saved with one path gets that path back
    ok(b"NEW / Scenario sc1")
    ok(b"NEW / */Satellite s1")
    ok(b"SETUNITS / km")
    span = b' TwoBody "%s" "%s" 60 J2000 "1 Jul 2007 12:00:00.00" 7000 0.001 28.5 30 40 50'
    ok(b"SETEPOCH */ \"1 Jul 2007 12:00:00.00\"")
    ok(b"SETSTATECLASSICAL */Satellite/s1" + span % (b"1 Jul 2007 12:00:00.00", b"1 Jul 2007 14:00:00.00"))
    ok(b"SAVE / */Satellite/s1 " + saved.encode())
    ok(b"SETSTATECLASSICAL */Satellite/s1" + span % (b"1 Jul 2007 12:00:00.00", b"1 Jul 2007 13:00:00.00"))
    assert text(b"GETTIMEPERIOD */Satellite/s1", "GETTIMEPERIOD").endswith(b'"1 Jul 2007 13:00:00.00"')
    ok(b"RELOAD / Satellite " + os.path.join(saved, "s1.sa").encode())
    assert text(b"GETTIMEPERIOD */Satellite/s1", "GETTIMEPERIOD").endswith(b'"1 Jul 2007 14:00:00.00"')
    ok(b"RELOAD / Facility " + os.path.join(saved, "s1.sa").encode(), b"NACK")
    # windows and browser words: no window or browser answers them; the objects stay
    ok(b"REMOVERPTWINS / */Satellite/s1")
    ok(b"REMOVERPTWINS / */Satellite/none", b"NACK")
    ok(b"BROWSEROBJECT / HIDEOBJ */Satellite/s1")
    ok(b"BROWSEROBJECT / SHOWOBJ */Satellite/none", b"NACK")
    ok(b"DOESOBJEXIST / */Satellite/s1"); assert reply(s, "DOESOBJEXIST") == b"1"
    # the chain listings without chains: empty lists
    for word in ("CHAINGETACCESSES", "CHAINGETINTERVALS", "CHAINGETSTRANDS", "CHAINALLACCESS"):
        ok(word.encode() + b" /")
        assert list_reply(s, word) == [], word
    # the stopwatch: splits in seconds and as hours:minutes:seconds, a reset to zero
    ok(b"STOPWATCH / START")
    time.sleep(0.2)
    a, b = (float(x) for x in text(b"STOPWATCHGET / SPLIT", "STOPWATCHGET").split(b","))
    assert 0.15 < a < 5 and 0.15 < b < 5, (a, b)
    hms = text(b"STOPWATCHGET / SPLIT HMS", "STOPWATCHGET")
    assert re.match(rb"^[\d:.]+, [\d:.]+$", hms), hms
    ok(b"STOPWATCH / RESET")
    assert float(text(b"STOPWATCHGET / STOP", "STOPWATCHGET")) == 0.0
    ok(b"STOPWATCHGET / LAP", b"NACK")
    # ZEPFILE runs a command file like IPCFILE
    cmds = os.path.join(p.tmp, "mk.cmd")
    open(cmds, "w").write("NEW / */Facility byfile\n")
    ok(b"ZEPFILE / " + cmds.encode())
    deadline = time.time() + 10
    while time.time() < deadline:
        ok(b"DOESOBJEXIST / */Facility/byfile")
        if reply(s, "DOESOBJEXIST") == b"1":
            break
        time.sleep(0.05)
    else:
        raise AssertionError("ZEPFILE did not run")
    # VERBOSEON logs what came and went; ERROROFF with ACKOFF logs no failure line
    ok(b"ZEPCONTROL / VERBOSEON")
    ok(b"CHECKSCENARIO /"); reply(s, "CHECKSCENARIO")
    ok(b"ZEPCONTROL / VERBOSEOFF")
    time.sleep(0.2)
    assert "Received 'CHECKSCENARIO /'" in p.stderr()
    ok(b"ZEPCONTROL / ERROROFF ACKOFF", b"")
    s.sendall(b"FROB1 /\n")
    s.sendall(b"ZEPCONTROL / ERRORON\n")
    s.sendall(b"FROB2 /\n")
    s.sendall(b"ZEPCONTROL / ACKON\n")
    assert recv_exact(s, 3) == b"ACK"
    time.sleep(0.2)
    err = p.stderr()
    assert "cmd: 'FROB1 /' failed" not in err and "cmd: 'FROB2 /' failed: no command FROB2" in err, err[-1500:]
    # a peer that resets its connection: the read error is posted with its code and the
    # connection's slot is free again
    import struct
    r = p.connect()
    r.sendall(b"GETIPCVE")
    time.sleep(0.1)
    r.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    r.close()
    deadline = time.time() + 5
    while time.time() < deadline and "Socket read error: 104" not in p.stderr():
        time.sleep(0.05)
    assert "Socket read error: 104" in p.stderr(), p.stderr()[-1500:]
    # TERMINATE closes every connection and stops listening
    o = p.connect()
    s.sendall(b"ZEPCONTROL / TERMINATE\n")
    assert s.recv(10) == b"" and o.recv(10) == b""
    time.sleep(0.2)
    try:
        socket.create_connection(("127.0.0.1", p.port), 1).close()
        raise AssertionError("still listening after TERMINATE")
    except OSError:
        pass

@case
def frozen_peer(p):
    a = p.connect()
    a.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(a, 15) == b"Pyx is aliveACK"
    t0 = time.time()
    # a stops reading and writing and does not close: the one slot is its own for now
    b = p.connect()
    b.sendall(b"ZEPCONTROL / PING\n")
    assert b.recv(200).startswith(b"Pyx: connection refused: all 1 connection slots are in use")
    # past the idle limit pyx closes it, says so, and serves the next client
    said = "nothing heard for 2 s (Ipc IdleLimit 2), connection closed"
    deadline = time.time() + 20 * SLOW
    while time.time() < deadline and said not in p.stderr():
        time.sleep(0.1)
    assert said in p.stderr(), p.stderr()[-2000:]
    assert time.time() - t0 >= 2
    a.settimeout(5 * SLOW)
    assert a.recv(100) == b""
    c = p.connect()
    c.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(c, 15) == b"Pyx is aliveACK"
    # a client that keeps talking is not closed
    for _ in range(3):
        time.sleep(1)
        c.sendall(b"ZEPCONTROL / PING\n")
        assert recv_exact(c, 15) == b"Pyx is aliveACK"

SETTINGS = {"connections": dict(MaxConnections="2", MaxConnectionPoll="1"),
            "frozen_peer": dict(MaxConnections="1", IdleLimit="2"),
            "async_packets": dict(AllowAsync="On"), "async_ten_packets": dict(AllowAsync="On"),
            "numbers_wrap": dict(AllowAsync="On", PollPeriod="1"),
            "stalled_peer": dict(MaxWriteRetries="0"),
            "star_rename": dict(AllowAsync="On")}

def run_cases(cases, settings):
    """Runs each case against a program of its own settings; 1 when any failed."""
    failed = 0
    for name, f in cases.items():
        if ONLY and name not in ONLY:
            continue
        p = None
        t0 = time.time()
        try:
            p = Pyx(**settings.get(name, {}))
            f(p)
            print("ok   %s (%.1f s)" % (name, time.time() - t0))
        except Exception as e:
            failed += 1
            import traceback
            traceback.print_exc()
            print("FAIL %s: %r" % (name, e))
            if p:
                print("\n".join(l for l in p.stderr().splitlines() if "Start-up step" not in l)[-6000:])
        finally:
            if p:
                p.stop()
    return 1 if failed else 0

def main():
    return run_cases(CASES, SETTINGS)

if __name__ == "__main__":
    signal.alarm(600)
    sys.exit(main())
