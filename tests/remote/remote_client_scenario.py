#!/usr/bin/env python3
"""Drives a real pyx over loopback TCP with the scenario's display-time, animation, date, unit
and other scenario commands, checking each reply byte for byte and the state it leaves.

Usage: remote_client_scenario.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
Built on remote_client.py: each case starts its own pyx and kills it by its pid when done.
"""
import os, re, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_client as rc  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "data", "remote", "convertdate.txt")
CASES = {}


def case(f):
    CASES[f.__name__] = f
    return f


def answer(cmd, word=None, text=None):
    """The bytes a command is answered with: NACK, ACK, or ACK and a reply."""
    if word is None:
        return b"ACK"
    h = ("%s %d" % (word, len(text))).encode().ljust(rc.HDR)
    return b"ACK" + h + text


def run_table(s, table):
    for cmd, want in table:
        rc.expect(s, cmd, want)


def scenario(p, epoch=b'"1 Jan 2000 00:00:00.00"'):
    """The bundled scenario (read from its file, so that it can be saved), epoch moved."""
    s = p.connect()
    rc.expect(s, b"LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc")
    rc.expect(s, b"SETEPOCH */ " + epoch)
    return s


def block(text, name):
    m = re.search(r"BEGIN %s\n(.*?)END %s" % (name, name), text, re.S)
    assert m, text[-2000:]
    return [(l.split(None, 1) + [""])[:2] for l in m.group(1).strip().splitlines() if l.strip()]


@case
def dates(p):
    s = scenario(p)
    rows = [l.rstrip("\n").split("|") for l in open(TABLE) if l.strip() and not l.startswith("#")]
    cols = [(b"GREGUTC", 0), (b"JUL4", 3), (b"JULUTC", 4), (b"YYYYDDD", 5), (b"GMT", 6)]
    for r in rows[:20]:
        for kw, i in cols:
            cmd = b'CONVERTDATE */ GREGUTC ' + kw + b' "' + r[0].encode() + b'"'
            rc.expect(s, cmd, answer(cmd, "CONVERTDATE", r[i].encode()))
            back = b'CONVERTDATE */ ' + kw + b' EPOCHSEC "' + r[i].encode() + b'"'
            rc.expect(s, back, b"ACK")
            got = float(rc.reply(s, "CONVERTDATE"))
            assert abs(got - float(r[1])) < (1.0 if kw in (b"YYYYDDD", b"GMT") else 1e-4), (back, got, r[1])
        cmd = b'CONVERTDATE */ GREGUTC JULDATE "' + r[0].encode() + b'"'
        rc.expect(s, cmd)
        assert abs(float(rc.reply(s, "CONVERTDATE")) - float(r[2])) < 2e-9
    # epoch, interval: the connection's format, several of them
    run_table(s, [
        (b'GETEPOCH */', answer(0, "GETEPOCH", b"1 Jan 2000 00:00:00.00")),
        (b'SETTIMEPERIOD */ "1 Jan 2000 00:00:00.00", "2 Jan 2000 12:00:00.00"', b"ACK"),
        (b'GETTIMEPERIOD */', answer(0, "GETTIMEPERIOD", b'"1 Jan 2000 00:00:00.00", "2 Jan 2000 12:00:00.00"')),
        (b'SETUNITS / EPOCHSEC', b"ACK"),
        (b'GETTIMEPERIOD */', answer(0, "GETTIMEPERIOD", b'"0.000000", "129600.000000"')),
        (b'SETTIMEPERIOD */ "60" "120"', b"ACK"),
        (b'GETTIMEPERIOD */', answer(0, "GETTIMEPERIOD", b'"60.000000", "120.000000"')),
        (b'SETTIMEPERIOD */ "60"', b"NACK"),
        (b'SETEPOCH */ "3600"', b"ACK"),
        (b'GETEPOCH */', answer(0, "GETEPOCH", b"0.000000")),
        (b'GETTIMEPERIOD */', answer(0, "GETTIMEPERIOD", b'"-3540.000000", "-3480.000000"')),
        (b'SETUNITS / JULIAN', b"ACK"),
        (b'GETEPOCH */', answer(0, "GETEPOCH", b"001/00 01:00:00.0000")),
        (b'SETUNITS / GREG', b"ACK"),
        (b'GETEPOCH */', answer(0, "GETEPOCH", b"1 Jan 2000 01:00:00.00")),
        (b'GETTIMEPERIOD */', answer(0, "GETTIMEPERIOD", b'"1 Jan 2000 00:01:00.00", "1 Jan 2000 00:02:00.00"')),
        # refused, nothing changed, the connection still served
        (b'SETEPOCH */ 1 Jan 2000 00:00:00.00', b"NACK"),
        (b'SETEPOCH */ "1 Foo 2000 00:00:00.00"', b"NACK"),
        (b'SETTIMEPERIOD */ "1 Jan 2000 00:00:00.00", 2 Jan 2000', b"NACK"),
        (b'CONVERTDATE */ EPOCHSEC UTCG "0"', b"NACK"),
        (b'CONVERTDATE */ GREGUTC EPOCHSEC 1 Jan 2000', b"NACK"),
        (b'CONVERTDATE */ GREGUTC', b"NACK"),
        (b'CONVERTDATE */ ' + b"X" * 1100, b"NACK"),
        (b'CONVERTDATE */ \x01\xfe \xff"\x02"', b"NACK"),
        (b'GETEPOCH */', answer(0, "GETEPOCH", b"1 Jan 2000 01:00:00.00")),
        (b'GETTIMEPERIOD */', answer(0, "GETTIMEPERIOD", b'"1 Jan 2000 00:01:00.00", "1 Jan 2000 00:02:00.00"')),
        (b"ZEPCONTROL / PING", b"Pyx is aliveACK"),
    ])


def animation_block(p, s):
    d = os.path.join(p.tmp, "anim%d" % int(time.time() * 1e6))
    os.makedirs(d)
    rc.expect(s, b"QUICKSAVE */ " + d.encode())
    return block(open(os.path.join(d, "Default.sc")).read(), "Animation")


@case
def animation(p):
    s = scenario(p)
    rc.expect(s, b"ANIMATE */ SETMODE NORMAL")
    def modes():
        return sorted(v.strip() for k, v in animation_block(p, s) if k == "Mode")
    def value(key):
        return [v.strip() for k, v in animation_block(p, s) if k == key][0]
    run_table(s, [
        (b'ANIMATE */ SETVALUES "1 Jan 2000 00:00:00.00" 60 0.5 "1 Jan 2000 01:00:00.00"', b"ACK"),
        (b'GETANIMTIME */', answer(0, "GETANIMTIME", b'"1 Jan 2000 00:00:00.00"')),
        (b'ANIMFRAMERATE */', answer(0, "ANIMFRAMERATE", b"0.0\n")),
        (b'ANIMATE */ STEP FORWARD', b"ACK"),
        (b'GETANIMTIME */', answer(0, "GETANIMTIME", b'"1 Jan 2000 00:01:00.00"')),
        (b'ANIMATE */ SETTIME "1 Jan 2000 00:30:00.00"', b"ACK"),
        (b'GETANIMTIME */', answer(0, "GETANIMTIME", b'"1 Jan 2000 00:30:00.00"')),
        (b'ANIMATE */ SETTIME "half past nine"', b"NACK"),
        (b'GETANIMTIME */', answer(0, "GETANIMTIME", b'"1 Jan 2000 00:30:00.00"')),
    ])
    assert value("RefreshDelta") == "0.5" and value("UpdateDelta") == "60.00", animation_block(p, s)
    # mode bits: each command, then the bits the scenario file shows
    for cmd, want, bits in [
            (b"ANIMATE */ START NORMAL END", b"ACK", ["Stop"]),
            (b"ANIMATE */ PAUSE", b"ACK", ["Stop"]),
            (b"ANIMATE */ START REALTIME LOOP", b"ACK", ["RealTime"]),
            (b"ANIMATE */ PAUSE", b"ACK", ["RealTime"]),
            (b"ANIMATE */ START FROB LOOP", b"NACK", ["Loop"]),
            (b"ANIMATE */ SETMODE HIGHSPEED", b"ACK", ["Loop"]),
            (b"ANIMATE */ SETMODE NORMAL", b"ACK", ["Loop"]),
            (b"ANIMATE */ START XREALTIME", b"ACK", ["XRealtime"]),
            (b"ANIMATE */ PAUSE", b"ACK", ["XRealtime"]),
            (b"ANIMATE */ SETMODE", b"NACK", ["XRealtime"])]:
        rc.expect(s, cmd, want)
        assert modes() == bits, (cmd, modes())
    run_table(s, [(b"SETUNITS / MIN", b"ACK"), (b"ANIMATE */ TIMESTEP 2", b"ACK"),
                  (b"ANIMATE */ XREALTIMEMULTIPLIER 2", b"ACK"), (b"ANIMATE */ TIMESTEP 0.000001", b"NACK"),
                  (b"ANIMATE */ XREALTIMEMULTIPLIER 0", b"NACK"), (b"ANIMATE */ REALTIMEOFFSET 1", b"ACK"),
                  (b"SETUNITS / SEC", b"ACK")])
    assert value("UpdateDelta") == "120.00" and value("XRealTimeMult") == "2.0" and \
        value("RealTimeOffset") == "60.0", animation_block(p, s)
    run_table(s, [(b"ANIMATE */ FROB", b"NACK"), (b"ANIMATE */", b"NACK"), (b"ANIMATE */ STEP SIDEWAYS", b"NACK"),
                  (b"ANIMATE */ " + bytes([1, 2, 3, 7, 8, 14, 27, 0x7f, 0xfe, 0xff]), b"NACK"), (b"ZEPCONTROL / PING", b"Pyx is aliveACK")])


@case
def display_times(p):
    s = scenario(p)
    run_table(s, [(b"NEW / */Facility f1", b"ACK"), (b"NEW / */Facility f2", b"ACK")])
    d = os.path.join(p.tmp, "saved")
    os.makedirs(d)
    def saved():
        rc.expect(s, b"SAVE / */Facility/f1 " + d.encode())
        text = open(os.path.join(d, "f1.f")).read()
        m = re.search(r"BEGIN DisplayIntvls\n(.*?)END DisplayIntvls", text, re.S)
        return [l.split() for l in m.group(1).splitlines() if l.strip()] if m else None
    q = lambda h: b'"1 Jan 2000 %02d:00:00.00"' % h
    table = [
        (b"SETDSPFLAG */Facility/f1 ALWAYSOFF", b"ACK", b"ALWAYSOFF"),
        (b"LOADDSPINTERVALS */Facility/f1 2 " + b" ".join(q(h) for h in range(1, 7)), b"ACK", b"ALWAYSOFF"),
        (b"SHOW */Facility/f1 INTERVAL", b"ACK", b"INTERVAL"),
        (b"ADDDSPINTERVALS */Facility/f1 1 " + q(8) + b" " + q(9), b"ACK", b"INTERVAL"),
        (b"LOADDSPINTERVALS */Facility/f1 0 " + q(1) + b" " + q(2), b"NACK", b"INTERVAL"),
        (b"SHOW */Facility/f1 TOGGLE", b"ACK", b"ALWAYSOFF"),
        (b"SHOW */Facility/f1 TOGGLE", b"ACK", b"ALWAYSON"),
        (b"SHOW */Facility/f1 MAYBE", b"NACK", b"ALWAYSON"),
        (b"SETDSPFLAG */Facility/f1 INTERVAL", b"ACK", b"INTERVAL"),
        (None, None, None),  # the intervals are saved as loaded
        # from the first access object on the display intervals follow the accesses
        (b"SETDSPFLAG */Facility/f1 ACCESS", b"ACK", b"ACCESS"),
        (b"ADDDSPACCESSOBJ */Facility/f1 */Facility/f2", b"ACK", b"ACCESS"),
        (b"ADDDSPACCESSOBJ */Facility/f1 */Facility/nobody", b"NACK", b"ACCESS"),
        (b"ADDDSPACCESSOBJ */Facility/f1 clear", b"ACK", b"ALWAYSON"),
        (b"SETDSPFLAG */Facility/f1 INTERVAL", b"ACK", b"INTERVAL"),
    ]
    for cmd, want, flag in table:
        if cmd is None:
            blk = saved()
            nums = [l for l in blk or [] if re.match(r"^-?[\d.]+(e[-+]?\d+)?$", l[0])]
            spans = [(float(a), float(b)) for a, b in nums]
            assert spans == [(3600, 7200), (10800, 14400), (28800, 32400)], blk
            continue
        rc.expect(s, cmd, want)
        rc.expect(s, b"GETDSPFLAG */Facility/f1", answer(0, "GETDSPFLAG", flag))
    rc.expect(s, b"CLEARDSPINTERVALS */Facility/f1")
    assert not any(re.match(r"^-?[\d.]+", l[0]) for l in (saved() or [])), saved()
    run_table(s, [(b"SHOWX */Facility/f1 OFF", b"NACK"), (b"CLEARDSPINTERVALS */Facility/none", b"NACK"),
                  (b"ZEPCONTROL / PING", b"Pyx is aliveACK")])


@case
def scenario_words(p):
    s = scenario(p)
    q = os.path.join(p.tmp, "quick")
    os.makedirs(q)
    run_table(s, [
        (b"QUICKSAVE */ " + q.encode(), b"ACK"),
        (b"QUICKSAVE */ " + os.path.join(q, "no", "such").encode(), b"NACK"),
        (b"REMOVEALLACCESS */", b"ACK"),
        (b"SETCENTRALBODY */ Earth", b"ACK"),
        (b"SETCENTRALBODY */ Vulcan", b"NACK"),
        (b"SETCENTRALBODY */", b"NACK"),
        (b"MAPATTRIBS */ SHOWGRID ON", b"NACK"),
        (b"ASYNCLATLONPICK */ ONCE", b"NACK"),
        (b"BATCHGRAPHICS */ ON", b"ACK"),
        (b"NEW / */Facility b1", b"ACK"),
        (b"BATCHGRAPHICS */ ON", b"ACK"),
        (b"UNLOAD / */Facility/b1", b"ACK"),
        (b"NEW / */Facility b2", b"ACK"),
        (b"BATCHGRAPHICS */ OFF", b"ACK"),
        (b"BATCHGRAPHICS */", b"NACK"),
        (b"NOSUCHWORD */", b"NACK"),
        (b"ZEPCONTROL / PING", b"Pyx is aliveACK"),
    ])
    assert os.path.exists(os.path.join(q, "Default.sc")), os.listdir(q)
    # units: the keyword table, and the connection's own units byte for byte
    for cmd, want, line in [(b"ANGLE RADIANS", b"ACK", b"AngleUnit   Radians; "),
                            (b"ANGLE RADIA", b"NACK", b"AngleUnit   Radians; "),
                            (b"SMALLDISTANCE MICRONS", b"ACK", None), (b"TEMPERATURE KELVIN", b"ACK", None),
                            (b"TIME HOURS", b"ACK", b"TimeUnit   Hours; "), (b"DATE GMT", b"ACK", None),
                            (b"DATE UTCG", b"NACK", None), (b"MASS", b"NACK", None)]:
        rc.expect(s, b"SETGUIUNITS */ " + cmd, want)
        if line:
            rc.expect(s, b"SHOWUNITS */ GUI")
            assert line in rc.reply(s, "SHOWUNITS").split(b"\n"), cmd
    for units, text in [(b"KM", b" \nDistanceUnit  Kilometer;\nTimeUnit      Second;\nDateFormat    Gregorian;\n"),
                        (b"HOUR", b" \nDistanceUnit  Kilometer;\nTimeUnit      Hour;\nDateFormat    Gregorian;\n"),
                        (b"EPOCHSEC", b" \nDistanceUnit  Kilometer;\nTimeUnit      Hour;\nDateFormat    EpochSecond;\n"),
                        (b"JULIAN", b" \nDistanceUnit  Kilometer;\nTimeUnit      Hour;\nDateFormat    Julian;\n")]:
        rc.expect(s, b"SETUNITS / " + units)
        rc.expect(s, b"SHOWUNITS */ CONNECT", answer(0, "SHOWUNITS", text))


@case
def async_pick(p):
    s = scenario(p)
    s.sendall(b"ZEPCONTROL / ASYNCON\n")
    assert rc.packet(s)[0] == "ACK"
    for cmd, name in [(b"ASYNCLATLONPICK {a1} */ ON", "ACK"), (b"ASYNCLATLONPICK {a2} */ OFF", "ACK"),
                      (b"ASYNCLATLONPICK {a3} */ OFF", "NACK"), (b"ASYNCLATLONPICK {a4} */ SOMETIMES", "NACK"),
                      (b"ASYNCLATLONPICK {a5} */ ONCE", "ACK"), (b"MAPATTRIBS {a6} */ X", "NACK")]:
        s.sendall(cmd + b"\n")
        n, i, c, k, d = rc.packet(s)
        assert n == name, (cmd, n, d)
    assert rc.no_data(s)


SETTINGS = {"async_pick": dict(AllowAsync="On")}

if __name__ == "__main__":
    rc.CASES.clear()
    rc.CASES.update(CASES)
    rc.SETTINGS.clear()
    rc.SETTINGS.update(SETTINGS)
    rc.signal.alarm(600)
    sys.exit(rc.main())
