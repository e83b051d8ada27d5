#!/usr/bin/env python3
"""How the program serves other programs: wake-ups on data, the slots, who may connect,
TERMINATE, the port of the command line and command files run with --run.

Usage: remote_serving.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
Each case starts its own pyx on a free port with a fresh installation and user folder.
"""
import os, re, signal, socket, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_client as rc  # noqa: E402  (reads the same two arguments)
from remote_client import Pyx, recv_exact, reply, packet, PYX  # noqa: E402

ONLY = sys.argv[3:]
CASES = {}
def case(f):
    CASES[f.__name__] = f
    return f

def refused_line(s):
    """The one line a refused client hears, then the end of the connection."""
    s.settimeout(5)
    got = b""
    while not got.endswith(b"\n"):
        d = s.recv(200)
        assert d, "closed without a reason after %r" % got
        got += d
    assert s.recv(10) == b"", "still open after the refusal"
    return got.decode()

@case
def wakes_on_data(p):
    # PollPeriod is 1000: every round trip used to wait for the next poll
    s = p.connect()
    t0 = time.time()
    for _ in range(20):
        s.sendall(b"ZEPCONTROL / PING\n")
        assert recv_exact(s, 15) == b"Pyx is aliveACK"
    assert time.time() - t0 < 5, "20 round trips took %.1f s" % (time.time() - t0)
    # all that arrived is read, not 1024 bytes a poll: 200 commands in one write
    t0 = time.time()
    s.sendall(b"GETIPCVERSION /\n" * 200)
    want = (b"ACK" + b"GETIPCVERSION 7".ljust(40) + b"ZEPv4.0") * 200
    assert recv_exact(s, len(want)) == want
    assert time.time() - t0 < 5, "200 commands took %.1f s" % (time.time() - t0)

@case
def idle_costs_nothing(p):
    s = p.connect()
    s.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(s, 15) == b"Pyx is aliveACK"
    def cpu():
        f = open("/proc/%d/stat" % p.proc.pid).read().rsplit(")", 1)[1].split()
        return (int(f[11]) + int(f[12])) / os.sysconf("SC_CLK_TCK")
    c0, t0 = cpu(), time.time()
    time.sleep(2)
    used = cpu() - c0
    assert used < 0.015 * (time.time() - t0), "idle with PollPeriod 1: %.2f s of CPU in 2 s" % used
    s.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(s, 15) == b"Pyx is aliveACK"

def served(p, within=10):
    """A connection the program serves: the start-up probe's slot is freed at the server's
    next look at it, which a loaded machine may put off, so a refused try is made again."""
    deadline = time.time() + within
    while True:
        s = p.connect()
        s.sendall(b"ZEPCONTROL / PING\n")
        got = recv_exact(s, 15)
        if got == b"Pyx is aliveACK":
            return s
        s.close()
        assert time.time() < deadline, got
        time.sleep(0.2)

@case
def slots_refused_at_once(p):
    a, b = served(p), served(p)
    t0 = time.time()
    c = p.connect()
    line = refused_line(c)
    assert line == "Pyx: connection refused: all 2 connection slots are in use (Ipc MaxConnections)\n", line
    assert time.time() - t0 < 2
    # a freed slot takes the next client; the two served ones kept theirs all along
    b.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(b, 15) == b"Pyx is aliveACK"
    a.close()
    deadline = time.time() + 5
    while True:
        d = p.connect()
        d.sendall(b"ZEPCONTROL / PING\n")
        got = d.recv(64)
        if got.startswith(b"Pyx is alive"):
            break
        assert got.startswith(b"Pyx: connection refused") and time.time() < deadline, got
        d.close()
        time.sleep(0.05)

def as_user(uid, port, family):
    """In a child of another user: connects and answers what the program said first."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(r)
            os.setgroups([])
            os.setgid(uid)
            os.setuid(uid)
            if family == socket.AF_INET6:
                s = socket.socket(socket.AF_INET6)
                s.settimeout(5)
                s.connect(("::ffff:127.0.0.1", port))
            else:
                s = socket.create_connection(("127.0.0.1", port), 5)
            s.settimeout(5)
            s.sendall(b"ZEPCONTROL / PING\n")
            got = b""
            while len(got) < 15 and not got.endswith(b"\n"):
                d = s.recv(200)
                if not d:
                    break
                got += d
            os.write(w, got)
        except Exception as e:
            os.write(w, ("child: %r" % e).encode())
        os._exit(0)
    os.close(w)
    out = b""
    while True:
        d = os.read(r, 400)
        if not d:
            break
        out += d
    os.close(r)
    os.waitpid(pid, 0)
    return out.decode()

NOBODY = 65534

@case
def other_users_refused(p):
    if os.geteuid() != 0:
        print("     (skipped: making a client of another user needs root)")
        return
    for fam in (socket.AF_INET, socket.AF_INET6):
        got = as_user(NOBODY, p.port, fam)
        assert got.startswith("Pyx: connection refused: the client runs as user %d," % NOBODY), (fam, got)
    # the program's own user is served
    s = p.connect()
    s.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(s, 15) == b"Pyx is aliveACK"
    assert "Connection refused: the client runs as user %d" % NOBODY in p.stderr()

@case
def other_users_allowed(p):
    if os.geteuid() != 0:
        print("     (skipped: making a client of another user needs root)")
        return
    assert as_user(NOBODY, p.port, socket.AF_INET) == "Pyx is aliveACK"

@case
def terminate_ends_the_program(p):
    s = p.connect()
    s.sendall(b"ZEPCONTROL / PING TERMINATE\n")
    assert recv_exact(s, 12) == b"Pyx is alive"
    assert p.proc.wait(30) == 0
    assert "Pyx 4.0 stopped" in p.stderr()

@case
def unload_application_refused(p):
    s = p.connect()
    for path in (b"/", b"/Application/PYX"):
        s.sendall(b"UNLOAD / " + path + b"\n")
        assert recv_exact(s, 4) == b"NACK", path
    s.sendall(b"NEW / Scenario sc1\nCHECKSCENARIO /\n")
    assert recv_exact(s, 3) == b"ACK"
    assert recv_exact(s, 3) == b"ACK" and reply(s, "CHECKSCENARIO") == b"1\n"
    assert "the Application is unloaded only when the program ends" in p.stderr()

@case
def async_list_entries_fit(p):
    # a reply-list entry longer than a packet holds: refused whole, never cut
    s = p.connect()
    s.sendall(b"LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc\n")
    assert recv_exact(s, 3) == b"ACK"
    s.sendall(b'SETTIMEPERIOD */ "1 Jul 2007 12:00:00.00" "1 Aug 2007 12:00:00.00"\n')
    assert recv_exact(s, 3) == b"ACK"
    s.settimeout(120)  # a month of every pair's accesses is computed inside the command
    s.sendall(b"ALLACCESS */ ELIMDUPS\n")
    assert recv_exact(s, 3) == b"ACK"
    h = recv_exact(s, 40).decode()
    n = int(recv_exact(s, int(h.split()[1])).decode())
    lens = [len(reply(s, "ALLACCESS")) for _ in range(n)]
    assert max(lens) > 9999, lens        # the fixture has an entry over a packet
    s.sendall(b"ZEPCONTROL / ASYNCON\n")
    assert packet(s)[0] == "ACK"
    s.sendall(b"ALLACCESS {l} */ ELIMDUPS\n")
    name, ident, count, num, data = packet(s)
    s.settimeout(5)
    assert (name, ident) == ("NACK", "L"), (name, ident, data)
    s.sendall(b"ZEPCONTROL / PING\n")              # and the connection is served on
    assert recv_exact(s, 12) == b"Pyx is alive" and packet(s)[0] == "ACK"
    assert "Async data length" in p.stderr() and "exceeds maximum 9999" in p.stderr()

@case
def long_report_while_others_are_served(p):
    # A day of rows at 1 s is megabytes: more than the kernel holds between the two ends, so
    # the program still holds part of the reply while the slow peer reads nothing.
    os.symlink(os.path.join(rc.DATA, "PyxData", "Styles"), os.path.join(p.tmp, "install", "PyxData", "Styles"))
    a = socket.socket()
    a.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    a.connect(("127.0.0.1", p.port))
    a.settimeout(120)
    for cmd in [b"LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc",
                b"TLEFILELOAD */ ${PYX_HOME}/PyxData/Scenarios/Default/Cbers2.tce"]:
        a.sendall(cmd + b"\n")
        assert recv_exact(a, 3) == b"ACK", cmd
    sat, span = b"*/Satellite/tle-28057", b'"1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00" 1'
    a.sendall(b'GETREPORT ' + sat + b' "Fixed Position" ' + span + b"\n")
    assert recv_exact(a, 3) == b"ACK"
    # the reply is on its way: another peer is answered meanwhile, more than once
    b = served(p)
    for _ in range(3):
        b.sendall(b"ZEPCONTROL / PING\n")
        assert recv_exact(b, 15) == b"Pyx is aliveACK"
    b.sendall(b"GETIPCVERSION /\n")
    assert recv_exact(b, 3) == b"ACK" and reply(b, "GETIPCVERSION") == b"ZEPv4.0"
    # only now the slow peer reads: the whole reply, in order
    h = recv_exact(a, rc.HDR).decode()
    assert re.match(r"GETREPORT (\d+)\n *$", h), h
    count = recv_exact(a, int(h.split()[1]))
    rows = [reply(a, "GETREPORT") for _ in range(int(count))]
    assert len(rows) == 86403, len(rows)     # the header, a row a second and the closing blank
    size = 3 + rc.HDR + len(count) + sum(rc.HDR + len(r) for r in rows)
    try:
        with open("/proc/sys/net/ipv4/tcp_wmem") as f:
            wmem = int(f.read().split()[2])
    except (OSError, ValueError, IndexError):
        wmem = 4 * 1024 * 1024
    held = wmem + a.getsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF) + 256 * 1024
    # were the kernel's buffers able to take it all, the pings would prove nothing
    assert size > held, "a reply of %d bytes fits the socket buffers (%d)" % (size, held)
    # the lines are those of the same report exported to a file, byte for byte
    csv = os.path.join(p.tmp, "fixed.csv").encode()
    b.settimeout(120)
    b.sendall(b'REPORT ' + sat + b' EXPORT "Fixed Position" ' + csv + b" " + span + b"\n")
    assert recv_exact(b, 3) == b"ACK"
    assert open(csv, "rb").read() == b"\n".join(rows) + b"\n"
    a.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(a, 15) == b"Pyx is aliveACK"

def free_port():
    return rc.free_port()

@case
def port_of_the_command_line(p):
    # the fixture's own pyx was started with -p under preferences that allow nothing
    s = p.connect()
    s.sendall(b"ZEPCONTROL / PING\n")
    assert recv_exact(s, 15) == b"Pyx is aliveACK"
    # nothing of it is saved with the preferences
    d = os.path.join(p.tmp, "saved")
    os.makedirs(d)
    s.sendall(b"SAVE / / " + d.encode() + b"\n")
    assert recv_exact(s, 3) == b"ACK"
    ipc = open(os.path.join(d, "PYX.ap")).read().split("BEGIN Ipc")[1].split("END Ipc")[0].split()
    for key, value in [("AllowConnect", "Off"), ("MaxConnections", "0"), ("ConnectType", "UnixSocket")]:
        assert ipc[ipc.index(key) + 1] == value, (key, ipc)
    # a port that is taken: said, and the program ends with 1
    r = subprocess.run([PYX, "-p", str(p.port)], env=p.env, capture_output=True, timeout=120, cwd=p.tmp)
    err = r.stderr.decode()
    assert r.returncode == 1, (r.returncode, err[-1500:])
    assert "Error binding to socket, 98" in err and "nothing serves TCP port %d" % p.port in err, err[-1500:]
    assert "Defaults/_Default.ap sets AllowConnect On" in err, err[-1500:]

def run_file(p, name, text):
    path = os.path.join(p.tmp, name)
    open(path, "w").write(text)
    r = subprocess.run([PYX, "--run", path], env=p.env, capture_output=True, timeout=120, cwd=p.tmp)
    return r.returncode, r.stdout.decode(), r.stderr.decode()

@case
def run_files(p):
    # IPCFILE inside --run under preferences with no slots
    open(os.path.join(p.tmp, "inner.cmd"), "w").write("NEW / Scenario nest\nCHECKSCENARIO /\n")
    code, out, err = run_file(p, "outer.cmd", "IPCFILE / %s/inner.cmd\n" % p.tmp)
    assert code == 0 and "No connection slots left" not in err, (code, err[-1500:])
    assert open(os.path.join(p.tmp, "inner.cmd.out")).read().splitlines()[1:] == ["1", ""]
    # an over-long line is refused once; the line after it runs
    for tail in ["", "# a comment after the cut", "      ", "x" * 2000]:
        long = "NEW / Scenario " + "y" * (1024 - 15) + tail
        code, out, err = run_file(p, "long.cmd", long + "\nNEW / Scenario s1\nCHECKSCENARIO /\n")
        assert code == 1 and "3 commands, 1 failed" in err, (len(long), code, err[-1500:])
        assert out.splitlines()[-2:] == ["1", ""] and "longer than 1023 characters" in err, (len(long), out)
    # UNLOAD of the Application is refused and the file goes on to its end
    code, out, err = run_file(p, "unload.cmd", "UNLOAD / /\nNEW / Scenario s1\nCHECKSCENARIO /\n")
    assert code == 1 and "3 commands, 1 failed" in err, (code, err[-1500:])
    assert out.splitlines()[-2:] == ["1", ""], out
    # a file that cannot be read is said before the start-up
    r = subprocess.run([PYX, "--run", os.path.join(p.tmp, "nope.cmd")], env=p.env,
                       capture_output=True, timeout=60, cwd=p.tmp)
    err = r.stderr.decode()
    assert r.returncode == 2 and "nope.cmd: No such file or directory" in err and "Start-up step" not in err, err

def slow_scenario(n=24, step="1.0"):
    """A bundled scenario of n SGP4 satellites at a small step: its start-up load takes a
    while and shows its progress (which serves the event loop) after every satellite."""
    sc = open(os.path.join(rc.DATA, "PyxData/Scenarios/Default/Default.sc")).read()
    names = ["S%03d" % i for i in range(n)]
    sc = sc.replace("Name            Default", "Name            Slow")
    sc = re.sub(r"BEGIN SubObjects.*END SubObjects",
                "BEGIN SubObjects\nClass Satellite\n" + "".join("\t%s\n" % m for m in names) +
                "END Class\nEND SubObjects", sc, flags=re.S)
    sa = open(os.path.join(rc.DATA, "PyxData/Scenarios/Default/Cbers2.sa")).read()
    sa = re.sub(r"TimeStep\s+\S+", "TimeStep            " + step, sa)
    files = {"Slow.sc": sc,
             "Cbers2.tce": open(os.path.join(rc.DATA, "PyxData/Scenarios/Default/Cbers2.tce")).read()}
    for m in names:
        files[m + ".sa"] = sa.replace("Cbers2\n", m + "\n", 1)
    return ("Slow", files)

@case
def commands_wait_for_the_start_up_load(p):
    # connected at the first accept, while the start-up scenario is still being read: the
    # command is answered once the load is over, never in the middle of it
    assert "Loaded the default scenario" not in p.stderr(), "the load was over before the client came"
    s = p.connect()
    s.sendall(b"UNLOAD / *\n")
    s.settimeout(300 * rc.SLOW)
    assert recv_exact(s, 3) == b"ACK"
    err = p.stderr()
    assert "Loaded the default scenario Slow" in err, err[-3000:]
    assert "ERROR: AddressSanitizer" not in err and p.proc.poll() is None
    s.settimeout(5 * rc.SLOW)
    s.sendall(b"CHECKSCENARIO /\n")
    assert recv_exact(s, 3) == b"ACK" and reply(s, "CHECKSCENARIO") == b"0\n"

SETTINGS = {"commands_wait_for_the_start_up_load": dict(scenario=slow_scenario()),
            "wakes_on_data": dict(PollPeriod="1000"),
            "idle_costs_nothing": dict(PollPeriod="1"),
            "slots_refused_at_once": dict(MaxConnections="2", PollPeriod="1000"),
            "other_users_allowed": dict(AcceptOtherUsers="On"),
            "async_list_entries_fit": dict(AllowAsync="On"),
            "port_of_the_command_line": dict(AllowConnect="Off", MaxConnections="0"),
            "run_files": dict(MaxConnections="0")}

def main():
    return rc.run_cases(CASES, SETTINGS)

if __name__ == "__main__":
    signal.alarm(600)
    sys.exit(main())
