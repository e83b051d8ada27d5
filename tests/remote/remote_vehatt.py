#!/usr/bin/env python3
"""The vehicle attitude, event and Walker commands over a real connection, byte for byte,
with remote_client.py's program and helpers; what they set is checked in the files a save
writes and in the objects the program then has.

Usage: remote_vehatt.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, re, signal, sys

import remote_client as rc
from remote_client import reply

rc.CASES.clear()
case = rc.case

SPAN = b'"1 Jul 2007 12:00:00.00" "1 Jul 2007 14:00:00.00" 60'
EP = b'"1 Jul 2007 12:00:00.00"'


def session(p):
    return rc.session(p, b"NEW / Scenario sc", b"SETEPOCH */ " + EP,
                      b'SETTIMEPERIOD */ "1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00"',
                      b"NEW / */Satellite s", b"SETUNITS / km",
                      b"SETSTATECLASSICAL */Satellite/s TwoBody " + SPAN + b" J2000 " + EP + b" 7000 0.001 56 0 30 10")


def saved(p, ok, name, tag):
    return rc.save(p, ok, b"*/Satellite/" + name, tag)


@case
def attitude_profiles_and_points(p):
    s, ok = session(p)
    sat = b" */Satellite/s "
    table = [(b"SETATTITUDETYPE" + sat + b"NADIRECIVEL 15", b"ACK"),
             (b"SETATTITUDETYPE" + sat + b"INERTFIX EULER 1 2 3 111", b"NACK"),
             (b"SETATTITUDETYPE" + sat + b"INERTFIX quat 0 0 0 1", b"NACK"),
             (b"SETATTITUDETYPE" + sat + b"SPINNADIR 10 30", b"NACK"),
             (b"SETATTITUDETYPE" + sat + b"NOSUCHPROFILE 1", b"NACK"),
             (b"SETATTITUDETYPE" + sat + b"\x01\xfe\xff 1", b"NACK"),
             (b"SETATTITUDETYPE" + sat, b"NACK"),
             (b"SETATTITUDETYPE */Satellite/nowhere NADIRSUN 1", b"NACK"),
             (b"ATTITUDEOFFSET" + sat + b"25", b"ACK"),
             (b"CONSTRAINTOFSET" + sat + b"25", b"ACK")]
    for cmd, want in table:
        ok(cmd, want)
    # the refused profiles left the offset profile with its angle
    d = saved(p, ok, b"s", "offset")
    text = open(os.path.join(d, "s.sa")).read()
    assert re.search(r"BEGIN ECIVVLH\s+AZIMUTH\s+25\s+END ECIVVLH", text), text[text.find("Attitude"):][:400]
    ok(b"SETATTITUDETYPE" + sat + b'SPINNADIR 10 30 "1 Jul 2007 12:00:00.00"')
    ok(b"ATTITUDEOFFSET" + sat + b"5", b"NACK")
    d = saved(p, ok, b"s", "spin")
    text = open(os.path.join(d, "s.sa")).read()
    m = re.search(r"BEGIN NadirSpinning\s+SpinRate\s+(\S+)\s+Offset\s+(\S+)", text)
    assert m and abs(float(m.group(1)) - 10) < 1e-12 and abs(float(m.group(2)) - 30) < 1e-12, text[-800:]

    # attitude points: one whole turn between the second and the third
    pts = [(b'SETATTITUDEDATA' + sat + b'"1 Jul 2007 12:00:00.00" 0 0 0 1', b"ACK"),
           (b'SETATTITUDEDATA' + sat + b'"1 Jul 2007 12:00:30.00", 0, 0, 0.7071067811865476, 0.7071067811865476', b"ACK"),
           (b'ROTATIONSBETWEENQUATS' + sat + b'1', b"ACK"),
           (b'SETATTITUDEDATA' + sat + b'"1 Jul 2007 12:01:00.00" 0 0 0 1', b"ACK"),
           (b'SETATTITUDEDATA' + sat + b'"1 Jul 2007 12:00:59.00" 0 0 0 1', b"NACK"),
           (b'SETATTITUDEDATA' + sat + b'1 Jul 2007 12:02:00.00 0 0 0 1', b"NACK"),
           (b'SETATTITUDEDATA' + sat + b'"1 Jul 2007 12:02:00.00" 0 0 0 0', b"NACK"),
           (b'SETATTITUDEDATA' + sat + b'"1 Jul 2007 12:02:00.00" 0 0 1', b"NACK"),
           (b'SETATTITUDEDATA' + sat + b'"1 Jul 2007 12:02:00.00" 0 0 x 1', b"NACK"),
           (b'SETATTITUDEDATA' + sat + b'"1 Jux 2007 12:02:00.00" 0 0 0 1', b"NACK"),
           (b'ROTATIONSBETWEENQUATS' + sat + b'0', b"ACK"),
           (b'SETATTITUDEEULER' + sat + b'"1 Jul 2007 12:01:00.00" 123 0 0 90', b"ACK"),
           (b'SETATTITUDEEULER' + sat + b'"1 Jul 2007 12:01:30.00" 111 0 0 90', b"NACK"),
           (b'SETATTITUDEECIYPR' + sat + b'"1 Jul 2007 12:01:30.00" 321 90 0 0', b"ACK"),
           (b'SETATTITUDEYPR' + sat + b'"1 Jul 2007 12:02:00.00" 321 0 0 0', b"ACK"),
           (b'ENDIPCATTITUDE' + sat, b"ACK"),
           (b'ENDZEPATTITUDE' + sat, b"ACK")]
    for cmd, want in pts:
        ok(cmd, want)
    ok(b"SETATTITUDEDATA" + sat + b"x" * 1100, b"NACK")
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    # 2 + (1 + 2) + 3 points in the attitude file the save writes
    d = saved(p, ok, b"s", "points")
    att = open(os.path.join(d, "s.a")).read()
    times = [float(l.split()[0]) for l in att.splitlines() if re.match(r"\s*-?\d+(\.\d*)?(e[-+]?\d+)?\s+\S+\s+\S+\s+\S+\s+\S+\s*$", l)]
    assert times == [0, 30, 40, 50, 60, 60, 90, 120], (times, att[:600])
    ok(b"CLEARATTITUDEDATA" + sat)
    d = saved(p, ok, b"s", "cleared")
    sa = open(os.path.join(d, "s.sa")).read()
    assert re.search(r"Use\s+0", sa), sa[sa.find("DataFile"):][:300]


@case
def events_and_walker(p):
    s, ok = session(p)
    sat = b" */Satellite/s "
    for cmd, want in [(b"EVENT" + sat + b"DESTROYALL", b"ACK"),
                      (b"EVENT" + sat + b"CREATE 7 100 400 50000 5 2.0 1", b"ACK"),
                      (b"EVENT" + sat + b"CREATE 7 100 400 50000 5 2.0 1", b"ACK"),
                      (b"EVENT" + sat + b"CREATE 0 100 400 50000 5 2.0 1", b"NACK"),
                      (b"EVENT" + sat + b"CREATE 8 400 400 50000 5 2.0 1", b"NACK"),
                      (b"EVENT" + sat + b"CREATE 8 100 400 0 5 2.0 1", b"NACK"),
                      (b"EVENT" + sat + b"CREATE 8 100 400", b"NACK"),
                      (b"EVENT" + sat + b"DESTROY 7", b"NACK"),
                      (b"EVENT" + sat + b"DESTROYALL", b"ACK"),
                      (b"WALKER" + sat + b"1000 1 0 0 NO", b"NACK"),
                      (b"WALKER" + sat + b"2 2 1 361 NO", b"NACK"),
                      (b"WALKER" + sat + b"2 2 1 0 PERHAPS", b"NACK"),
                      (b"WALKER" + sat + b"2 2 1", b"NACK"),
                      (b"WALKER" + sat + b"\x01\xfe 2 1 0 NO", b"NACK")]:
        ok(cmd, want)

    def names():
        ok(b"ALLINSTANCENAMES /")
        return sorted(n.split(b"/Scenario/sc/", 1)[1] for n in reply(s, "ALLINSTANCENAMES").split()
                      if b"/Scenario/sc/" in n)

    assert names() == [b"Satellite/s"], names()
    ok(b"WALKER" + sat + b"2 2 1 360 YES grp")
    ok(b"NEW / */Satellite t")
    ok(b"SETSTATECLASSICAL */Satellite/t TwoBody " + SPAN + b" J2000 " + EP + b" 7200 0.001 60 0 0 0")
    ok(b"WALKER */Satellite/t 1 2 0 0 NO grp")
    assert names() == [b"Constellation/grp", b"Satellite/s", b"Satellite/s11", b"Satellite/s12",
                       b"Satellite/s21", b"Satellite/s22", b"Satellite/t", b"Satellite/t11",
                       b"Satellite/t12"], names()
    # the second plane's copies: node 180 degrees on, phase 90 degrees (F 360 / T) on
    ok(b"POSITION */Satellite/s21 " + EP)
    got = reply(s, "POSITION")
    assert len(got.split()) == 18, got
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")


if __name__ == "__main__":
    signal.alarm(600)
    sys.exit(rc.main())
