#!/usr/bin/env python3
"""What a hostile local client must not get from the program: a crash, a hang, a device or a
FIFO replaced by a file, a value no reader would take stored, a file written where no
variable said.

Usage: remote_hardening.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
Each case starts its own pyx on a free port with a fresh installation and user folder.
"""
import os, re, shutil, signal, socket, stat, subprocess, sys, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_client as rc  # noqa: E402  (reads the same two arguments)
from remote_client import recv_exact, reply, list_reply, expect, PYX, FIXTURES  # noqa: E402

CASES = {}
def case(f):
    CASES[f.__name__] = f
    return f

DEFAULT_SC = b"${PYX_HOME}/PyxData/Scenarios/Default/Default.sc"

def session(p):
    s = p.connect()
    return s, (lambda cmd, want=b"ACK": expect(s, cmd, want))

def saved(p, ok, obj, name, folder):
    """The text of the object's file as SAVE writes it into a new folder."""
    out = os.path.join(p.tmp, folder)
    os.makedirs(out)
    ok(b"SAVE / " + obj + b" " + out.encode())
    return open(os.path.join(out, name)).read()

def alive(p, s):
    assert p.proc.poll() is None, "pyx ended:\n" + p.stderr()[-4000:]
    expect(s, b"ZEPCONTROL / PING", b"Pyx is aliveACK")

@case
def chain_listings(p):
    s, ok = session(p)
    ok(b"LOAD / Scenario " + DEFAULT_SC)
    ok(b"NEW / */Chain ch")
    for m in [b"Facility/Svalbard", b"Satellite/Sat1", b"Satellite/Cbers2"]:
        ok(b"ADDOBJECT */Chain/ch " + m)
    # each of the four used to hand the chain a 1 where it reads a pointer
    got = {}
    for word in ["CHAINGETACCESSES", "CHAINGETINTERVALS", "CHAINGETSTRANDS", "CHAINALLACCESS"]:
        ok(word.encode() + b" /")
        got[word] = [e.decode() for e in list_reply(s, word)]
        alive(p, s)
    strands = got["CHAINGETSTRANDS"]
    assert strands and all(e.endswith("\n") and "\n" not in e[:-1] for e in strands), strands
    assert strands == sorted(strands), strands
    # the strands go through every member, start to end, in the chain's order
    assert any("Svalbard" in e and "Sat1" in e and "Cbers2" in e for e in strands), strands[:5]
    assert got["CHAINGETINTERVALS"], "the computed chain has no intervals"
    assert len(got["CHAINALLACCESS"]) >= len(got["CHAINGETACCESSES"]), got

def special_targets(p):
    """A FIFO, a symbolic link to a file and a device node, by the names they have."""
    d = os.path.join(p.tmp, "targets")
    os.makedirs(d)
    fifo = os.path.join(d, "fifo.csv")
    os.mkfifo(fifo)
    victim = os.path.join(d, "victim.txt")
    open(victim, "w").write("keep me\n")
    link = os.path.join(d, "link.csv")
    os.symlink(victim, link)
    targets = {"fifo": fifo, "link": link}
    # a device node of the test's own (root only): never the machine's /dev/null
    if os.geteuid() == 0:
        dev = os.path.join(d, "null.csv")
        os.mknod(dev, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        targets["dev"] = dev
    return d, targets

def unchanged(targets, victim):
    assert stat.S_ISFIFO(os.lstat(targets["fifo"]).st_mode)
    assert os.path.islink(targets["link"]) and open(victim).read() == "keep me\n"
    if "dev" in targets:
        assert stat.S_ISCHR(os.lstat(targets["dev"]).st_mode)

def with_report_style(p):
    """A connection to the default scenario, with a facility style of the installation."""
    styles = os.path.join(p.tmp, "install", "PyxData", "Styles", "Facility")
    os.makedirs(styles)
    shutil.copy(os.path.join(FIXTURES, "Fac_Pos.rst"), styles)
    s, ok = session(p)
    ok(b"LOAD / Scenario " + DEFAULT_SC)
    return s, ok, b"*/Facility/Goldstone"

@case
def writers_refuse_what_is_not_a_file(p):
    s, ok, gold = with_report_style(p)
    d, targets = special_targets(p)
    victim = os.path.join(d, "victim.txt")
    for kind, target in targets.items():
        t = target.encode()
        for cmd in [b'REPORT ' + gold + b' SAVEAS "Fac Pos" ' + t,
                    b'REPORT ' + gold + b' EXPORT "Fac Pos" ' + t,
                    b'REPORT ' + gold + b' EXPORTCOMPLETE "Fac Pos" ' + t]:
            ok(cmd, b"NACK")
        unchanged(targets, victim)
    err = p.stderr()
    assert "is not a regular file" in err and targets["fifo"] in err, err[-3000:]
    # an object saved over a FIFO of its own name
    os.mkfifo(os.path.join(d, "Goldstone.f"))
    ok(b"SAVE / */Facility/Goldstone " + d.encode(), b"NACK")
    assert stat.S_ISFIFO(os.lstat(os.path.join(d, "Goldstone.f")).st_mode)
    # a radar saved over a FIFO and over a link of its file's name
    ok(b"NEW / */Facility/Goldstone/Radar rd")
    rd = os.path.join(d, "rd.rd")
    for make in [os.mkfifo, lambda n: os.symlink(victim, n)]:
        make(rd)
        ok(b"SAVE / */Facility/Goldstone/Radar/rd " + d.encode(), b"NACK")
        assert rd in p.stderr() and "is not a regular file" in p.stderr(), p.stderr()[-2000:]
        unchanged(targets, victim)
        assert stat.S_ISFIFO(os.lstat(rd).st_mode) or os.path.islink(rd)
        os.remove(rd)
    # a plain file is still written, and replaced
    plain = os.path.join(d, "plain.csv")
    ok(b'REPORT ' + gold + b' EXPORT "Fac Pos" ' + plain.encode())
    ok(b'REPORT ' + gold + b' EXPORT "Fac Pos" ' + plain.encode())
    assert open(plain).read().startswith('"Lat (deg)"')
    alive(p, s)

def wait_for(p, s, cmd, word, want, within=10):
    """Asks until the answer is the one wanted: a command file runs a line a poll."""
    deadline = time.time() + within
    while True:
        alive(p, s)
        expect(s, cmd)
        if reply(s, word) == want:
            return
        assert time.time() < deadline, "no %r to %r in %d s" % (want, cmd, within)
        time.sleep(0.05)

@case
def command_file_output_not_a_file(p):
    s, ok = session(p)
    d = os.path.join(p.tmp, "cmds")
    os.makedirs(d)
    cmd = os.path.join(d, "c.cmd")
    open(cmd, "w").write("NEW / Scenario fromfile\n")
    os.mkfifo(cmd + ".out")           # nobody reads it: an open would wait for ever
    ok(b"IPCFILE / " + cmd.encode())
    wait_for(p, s, b"CHECKSCENARIO /", "CHECKSCENARIO", b"1\n")
    assert stat.S_ISFIFO(os.lstat(cmd + ".out").st_mode)
    assert "Cannot write the replies to " + cmd + ".out" in p.stderr(), p.stderr()[-2000:]
    # a link as the output file: the file it names is left alone
    victim = os.path.join(d, "victim")
    open(victim, "w").write("keep me\n")
    cmd2 = os.path.join(d, "d.cmd")
    open(cmd2, "w").write("NEW / */Facility ran\n")
    os.symlink(victim, cmd2 + ".out")
    ok(b"IPCFILE / " + cmd2.encode())
    wait_for(p, s, b"DOESOBJEXIST / */Facility/ran", "DOESOBJEXIST", b"1")
    assert open(victim).read() == "keep me\n" and os.path.islink(cmd2 + ".out")

@case
def style_counts_beyond_the_file(p):
    s, ok, gold = with_report_style(p)
    styles = os.path.join(p.tmp, "install", "PyxData", "Styles", "Facility")
    text = open(os.path.join(styles, "Fac_Pos.rst")).read()
    big = re.sub(r"(NumElements\s+)\d+", r"\g<1>2222227", text)
    assert big != text
    open(os.path.join(styles, "Fac_Big.rst"), "w").write(big.replace("Fac Pos", "Fac Big"))
    # two million elements announced by a file of a few hundred bytes: refused at once
    t0 = time.time()
    ok(b'GETREPORT ' + gold + b' "Fac Big"', b"NACK")
    assert time.time() - t0 < 5, "the style took %.1f s to refuse" % (time.time() - t0)
    assert "NumElements 2222227 announces more blocks than the" in p.stderr(), p.stderr()[-2000:]
    ok(b'GETREPORT ' + gold + b' "Fac Pos"')
    assert list_reply(s, "GETREPORT")[1] == b"35.4259,-116.8895"

@case
def style_services_are_providers_only(p):
    s, ok, gold = with_report_style(p)
    styles = os.path.join(p.tmp, "install", "PyxData", "Styles", "Facility")
    text = open(os.path.join(styles, "Fac_Pos.rst")).read()
    # a style whose service names a message of the facility that is no data provider: alone
    # on its line, and behind a provider's name on the line the listing reads
    for word, service in [("Unload", "UNLOAD"), ("Hidden", "LLAState Service UNLOAD"),
                          ("Units", "LLAState Service SETUNITS")]:
        bad = text.replace("LLAState", service).replace("Fac Pos", "Fac " + word)
        open(os.path.join(styles, "Fac_%s.rst" % word), "w").write(bad)
        s.sendall(b'GETREPORT ' + gold + b' "Fac ' + word.encode() + b'"\n')
        got = recv_exact(s, 3)
        if got == b"ACK":
            rows = list_reply(s, "GETREPORT")
            assert not any(re.search(rb"\d", r) for r in rows[1:]), rows  # no data to show
        else:
            assert got + recv_exact(s, 1) == b"NACK", got
        alive(p, s)
    # the facility was sent nothing: its own position is still there
    ok(b'GETREPORT ' + gold + b' "Fac Pos"')
    assert list_reply(s, "GETREPORT")[1] == b"35.4259,-116.8895"

@case
def one_expansion_of_names(p):
    s, ok, gold = with_report_style(p)
    # PYX_T_UNSET is set nowhere: the report path keeps it, as the utilities do, and fails
    ok(b'REPORT ' + gold + b' EXPORT "Fac Pos" ${PYX_T_UNSET}/x.csv', b"NACK")
    assert not os.path.exists("/x.csv") or os.path.getmtime("/x.csv") < time.time() - 60
    assert "Couldn't resolve environment variable: PYX_T_UNSET" in p.stderr()
    # a variable that is set is expanded by both
    ok(b'REPORT ' + gold + b' EXPORT "Fac Pos" ${PYX_HOME}/gold.csv')
    assert os.path.exists(os.path.join(p.tmp, "install", "gold.csv"))

@case
def reload_bundled_objects(p):
    s, ok = session(p)
    ok(b"LOAD / Scenario " + DEFAULT_SC)
    reloadable = {".sa": "Satellite", ".mi": "Missile", ".lv": "LaunchVehicle"}
    files = []
    for top, _, names in os.walk(os.path.join(rc.DATA, "PyxData")):
        files += [os.path.join(top, f) for f in sorted(names) if os.path.splitext(f)[1] in reloadable]
    assert len(files) >= 3, files
    for f in files:
        name, ext = os.path.splitext(os.path.basename(f))
        obj = ("*/%s/%s" % (reloadable[ext], name)).encode()
        cmd = b"RELOAD / " + reloadable[ext].encode() + b" " + f.encode()
        ok(b"DOESOBJEXIST / " + obj)
        if reply(s, "DOESOBJEXIST") == b"0":
            ok(cmd)                       # not there yet: the first RELOAD loads it
        ok(b"GETTIMEPERIOD " + obj)
        before = reply(s, "GETTIMEPERIOD")
        ok(cmd)
        # the object keeps a path: the same period, a position at its start
        ok(b"GETTIMEPERIOD " + obj)
        assert reply(s, "GETTIMEPERIOD") == before, f
        start = before.decode().split('"')[1]
        ok(b'POSITION ' + obj + b' "' + start.encode() + b'"')
        pos = reply(s, "POSITION").split()
        assert len(pos) >= 3 and all(abs(float(v)) < 1e9 for v in pos[:3]), (f, pos)
    # a file that does not read changes nothing
    bad = os.path.join(p.tmp, "Sat1.sa")
    open(bad, "w").write("pyx.v.4.0\nBEGIN Satellite\nBEGIN VehiclePath\nBEGIN J2Perturbation\n")
    ok(b"RELOAD / Satellite " + bad.encode(), b"NACK")
    ok(b"GETTIMEPERIOD */Satellite/Sat1")
    reply(s, "GETTIMEPERIOD")

@case
def burst_of_clients(p):
    # one slot (as under pyx -p): 200 handshakes at the same moment; every client hears the
    # program within a second or two, served (the one that got the slot) or refused with its line
    import selectors
    n = 200
    sel = selectors.DefaultSelector()
    t0 = time.time()
    socks = []
    for _ in range(n):
        c = socket.socket()
        c.setblocking(False)
        c.connect_ex(("127.0.0.1", p.port))
        socks.append(c)
        sel.register(c, selectors.EVENT_READ)
    heard = {}
    pinged = set()
    while len(heard) < n and time.time() - t0 < 20:
        for key, _ in sel.select(0.2):
            c = key.fileobj
            try:
                got = c.recv(200)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError as e:
                got = repr(e).encode()
            heard[c] = (got, time.time() - t0)
            sel.unregister(c)
        # a client still unanswered after a second holds the slot: it is served when it asks
        if time.time() - t0 > 1.0:
            for c in socks:
                if c not in heard and c not in pinged:
                    try:
                        c.send(b"ZEPCONTROL / PING\n")
                    except OSError:
                        pass
                    pinged.add(c)
    for c in socks:
        c.close()
    answers = [g for g, _ in heard.values()]
    served = [g for g in answers if g.startswith(b"Pyx is alive")]
    refused = [g for g in answers if g.startswith(b"Pyx: connection refused: all 1 ")]
    assert len(heard) == n, "%d of %d clients heard nothing in 20 s" % (n - len(heard), n)
    assert len(served) + len(refused) == n and served, [g for g in answers if g not in served + refused][:5]
    late = sorted(t for g, t in heard.values() if not g.startswith(b"Pyx is alive"))[-1]
    assert late < 3.0, "a refused client waited %.1f s for its line" % late

@case
def numbers_commands_refuse(p):
    s, ok = session(p)
    ok(b"LOAD / Scenario " + DEFAULT_SC)
    sat = b"*/Satellite/Sat1"
    for n in [b"2147483648", b"2147483647", b"1e308", b"-2147483649", b"nan", b"1.5", b"junk"]:
        ok(b"SETPASSNUMBER " + sat + b" " + n, b"NACK")
    ok(b"SETPASSNUMBER " + sat + b" 1000000000")
    ok(b"SETPASSNUMBER " + sat + b" 7")
    # offsets: refused values leave the saved one
    ok(b"SETATTITUDETYPE " + sat + b" NADIRECIVEL 0")
    ok(b"ATTITUDEOFFSET " + sat + b" 12.5")
    for word in [b"ATTITUDEOFFSET", b"CONSTRAINTOFSET"]:
        for v in [b"nan", b"junk", b"1e308", b"inf", b"", b"12 13"]:
            ok(word + b" " + sat + (b" " + v if v else b""), b"NACK")
    text = saved(p, ok, sat, "Sat1.sa", "saved")
    az = re.findall(r"AZIMUTH\s+(\S+)", text)
    assert az and float(az[0]) == 12.5, az
    # window numbers read as doubles name no window
    for cmd in [b"ZOOM */ 1e308", b"ZOOM */ nan", b"ZOOM */ -1", b"IMAGE */ x.bmp SHOW 1e300"]:
        ok(cmd, b"NACK")
    alive(p, s)

@case
def coverage_region_of_two_corners(p):
    s, ok = session(p)
    s.settimeout(120)  # the grid's accesses are computed inside the command
    cov = b"*/CoverageDefinition/cov"
    good = os.path.join(p.tmp, "good.rl")
    open(good, "w").write("pyx.v.4.0\nBEGIN RegionList\nBEGIN Region\nRegionName box\nBEGIN BoundaryPoints\n"
                          "-10 0\n-10 20\n10 20\n10 0\nEND BoundaryPoints\nEND Region\nEND RegionList\n")
    bad = os.path.join(p.tmp, "bad.rl")
    open(bad, "w").write("pyx.v.4.0\nBEGIN RegionList\nBEGIN Region\nRegionName box\nBEGIN BoundaryPoints\n"
                         "-10 0\n-10 20\n10 20\n10 0\nEND BoundaryPoints\nEND Region\nBEGIN Region\n"
                         "RegionName line\nBEGIN BoundaryPoints\n30 40\n35 45\n30 40\nEND BoundaryPoints\n"
                         "END Region\nEND RegionList\n")
    ok(b"LOAD / Scenario " + DEFAULT_SC)
    ok(b'SETTIMEPERIOD */ "1 Jul 2007 12:00:00.00" "1 Jul 2007 13:00:00.00"')
    ok(b"NEW / */CoverageDefinition cov")
    ok(b"ASSIGNASSET " + cov + b" */Satellite/Sat1")
    ok(b"COVGRID " + cov + b" DEFINITION CUSTOM REGION " + good.encode())
    ok(b"COMPUTEACCESSES " + cov)
    # the line of two corners is left out, and said; the box of the same file still counts
    ok(b"COVGRID " + cov + b" DEFINITION CUSTOM REGION " + bad.encode())
    err = p.stderr()
    assert "region line has 2 boundary points; a region needs three or more, it is left out" in err, err[-2000:]
    ok(b"COMPUTEACCESSES " + cov)
    alive(p, s)

@case
def close_approach_pads_keep_their_digits(p):
    s, ok = session(p)
    ok(b"LOAD / Scenario " + DEFAULT_SC)
    sat = b"*/Satellite/Sat1"
    ok(b"SETFILTERPAD " + sat + b" APOGEEPERIGEE 0.40025")
    ok(b"SETFILTERPAD " + sat + b" ORBITPATH 1250")
    text = saved(p, ok, sat, "Sat1.sa", "saved")
    pad = re.findall(r"ApoPeriPad\s+(\S+)", text)
    assert pad and float(pad[0]) == 0.40025, pad
    assert re.search(r"OrbitPathPad\s+1250\.000\n", text), re.findall(r"OrbitPathPad.*", text)
    # and the saved file reads back to the same pad
    ok(b"UNLOAD / " + sat)
    ok(b"LOAD / */Satellite " + os.path.join(p.tmp, "saved", "Sat1.sa").encode())
    again = saved(p, ok, sat, "Sat1.sa", "again")
    assert re.findall(r"ApoPeriPad.*", again) == re.findall(r"ApoPeriPad.*", text)

@case
def control_words_and_paths(p):
    s, ok = session(p)
    for cmd in [b"ZEPCONTROL / QUITPYX 1 1", b"ZEPCONTROL / TERMINATE nan", b"ZEPCONTROL / DISCONNECT x",
                b"GETEPOCH //////", b"GETEPOCH //", b"CHECKSCENARIO /Scenario//x"]:
        ok(cmd, b"NACK")
        alive(p, s)
    ok(b"GETEPOCH /")
    reply(s, "GETEPOCH")
    # the words alone still do their work
    ok(b"ZEPCONTROL / QUITPYX")
    deadline = time.time() + 20
    while p.proc.poll() is None and time.time() < deadline:
        time.sleep(0.05)
    assert p.proc.poll() is not None, "QUITPYX alone did not end the program"

@case
def max_connections_no_number(p):
    s, ok = session(p)
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    err = p.stderr()
    assert 'Ipc MAXCONNECTIONS "lots" is no whole number from 0 up' in err, err[-3000:]

SETTINGS = {"burst_of_clients": dict(MaxConnections="1", PollPeriod="1000"),
            "max_connections_no_number": dict(MaxConnections="lots")}

def main():
    return rc.run_cases(CASES, SETTINGS)

if __name__ == "__main__":
    signal.alarm(900)
    sys.exit(main())
