#!/usr/bin/env python3
"""The vehicle commands (small words, state commands, streamed positions) over a real
connection, byte for byte, with remote_client.py's program and helpers.

Usage: remote_vehicles.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, signal, sys

import remote_client as rc
from remote_client import reply

rc.CASES.clear()
case = rc.case
HERE = os.path.dirname(os.path.abspath(__file__))
ECF = os.path.join(HERE, "..", "data", "vehicles", "ephem", "ecf.e")
SPAN = b'"1 Jul 2007 12:00:00.00" "1 Jul 2007 14:00:00.00" 60'
EPOCH = b'"1 Jul 2007 12:00:00.00"'


def session(p):
    return rc.session(p, b"NEW / Scenario sc1", b"SETEPOCH */ " + EPOCH,
                      b'SETTIMEPERIOD */ "1 Jul 2007 12:00:00.00" "2 Jul 2007 12:00:00.00"',
                      b"NEW / */Satellite s1")


def text(s, ok, cmd, word):
    ok(cmd)
    return reply(s, word)


def numbers(b):
    return [float(x) for x in b.split()]


@case
def vehicle_words(p):
    s, ok = session(p)
    sat = b" */Satellite/s1 "
    for cmd, want in [(b"SETCOLOR" + sat + b"3", b"ACK"), (b"SETCOLOR" + sat + b"4 POLYGON", b"NACK"),
                      (b"SETCOLOR" + sat + b"nosuchcolour", b"NACK"), (b"MARKER" + sat + b"star", b"ACK"),
                      (b"MARKER" + sat + b"TRIANGLE", b"NACK"), (b"SWATH" + sat + b"30 EDGE", b"ACK"),
                      (b"SWATH" + sat + b"wide", b"NACK"), (b"LABEL" + sat + b"OFF", b"ACK"),
                      (b"LABEL" + sat + b"ONWARD", b"NACK"), (b"SETCONSTRAINT" + sat + b"frob 1", b"NACK"),
                      (b"SETCONSTRAINT" + sat + b"LIGHTING DIRECTSUN", b"ACK"),
                      (b"GETTIMEPERIOD" + sat, b"NACK"), (b"SETPASSNUMBER" + sat, b"NACK"),
                      (b"NOSUCHWORD" + sat, b"NACK"), (b"LABEL" + sat + b"x" * 1100, b"NACK"),
                      (b"SETCOLOR */Satellite/nowhere 3", b"NACK"), (b"SWATH" + sat + b"\x01\xfe\xff", b"NACK")]:
        ok(cmd, want)
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    err = p.stderr()
    for t in ["Pyx/ZEP: Unrecognized parameter:  FROB for SETCONSTRAINT\n",
              "Pyx/ZEP: Unrecognized parameter:  ONWARD for LABEL\n"]:
        assert t in err, (t, err[-3000:])
    d = rc.save(p, ok, b"*/Satellite/s1")
    saved = open(os.path.join(d, "s1.sa")).read()
    assert "MarkerStyle" in saved and "ShowLabel            Off" in saved, saved[:3000]


@case
def state_commands(p):
    s, ok = session(p)
    ok(b"SETUNITS / km")
    sat = b" */Satellite/s1 "
    classical = b"SETSTATECLASSICAL" + sat + b"TwoBody " + SPAN + b" J2000 " + EPOCH
    table = [
        (classical + b" 7000 0 28.5 0 0 0", b"ACK", None),
        (classical + b" 7000 1 28.5 0 0 0", b"NACK", "Invalid Eccentricity Value entered: 1.\n"),
        (classical + b" 7000 0 28.5 0 -181 0", b"NACK", "Invalid RAAN Value entered: -181.\n"),
        (b"SETSTATECART" + sat + b"TwoBody " + SPAN + b" MeanOfEpoch " + EPOCH + b" 7000 0 0 0 7.5 0", b"NACK",
         "Coordinate Epoch required for Coordinate System entered: MeanOfEpoch.\n"),
        (b"SETSTATECART" + sat + b"Kepler " + SPAN + b" J2000 " + EPOCH + b" 7000 0 0 0 7.5 0", b"NACK",
         "Invalid Propagator entered: Kepler.\n"),
        (b"SETSTATECART" + sat + b"TwoBody " + SPAN + b" J2000 1 Jul 2007 7000 0 0 0 7.5 0", b"NACK",
         "Invalid or Missing Parameter.\n"),
        (b"SETSTATEFILE */Satellite/s1", b"NACK", "Filename has not been entered.\n"),
        (b'PROPAGATE */Satellite/s1 "1 Jul 2007 13:00:00.00" "noon"', b"NACK", None),
        (b"SETSTATECART */Satellite/none TwoBody " + SPAN + b" J2000 " + EPOCH + b" 7000 0 0 0 7.5 0", b"NACK", None),
        (b"SETSTATEMSGP4" + sat + b'"1 Jul 2007 12:00:00.00" "1 Jul 2007 14:00:00.00" 60 25544 0826x.5 15.7 0.0006 '
         b"51.6 130.5 247.4 325.0 -0.00002 0 -0.1e-4", b"NACK", "Epoch contains invalid characters: 0826x.5.\n"),
    ]
    for cmd, want, post in table:
        ok(cmd, want)
    got = text(s, ok, b"GETTIMEPERIOD */Satellite/s1", "GETTIMEPERIOD")
    assert got == b'"1 Jul 2007 12:00:00.00", "1 Jul 2007 14:00:00.00"', got
    got = numbers(text(s, ok, b"POSITION */Satellite/s1 " + EPOCH, "POSITION"))
    assert len(got) == 18 and abs(sum(x * x for x in got[12:15]) ** 0.5 - 7000) < 1e-3, got
    ok(b"SETSTATEFILE */Satellite/s1 " + ECF.encode())
    got = text(s, ok, b"GETTIMEPERIOD */Satellite/s1", "GETTIMEPERIOD")
    assert got == b'"1 Jul 2007 12:00:00.00", "1 Jul 2007 12:40:00.00"', got
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    err = p.stderr()
    for _, _, post in table:
        if post:
            assert "Pyx/ZEP: " + post in err, (post, err[-3000:])
    d = os.path.join(p.tmp, "saved")
    os.makedirs(d)
    ok(b"SAVE / */Satellite/s1 " + d.encode())
    saved = open(os.path.join(d, "s1.sa")).read()
    assert "PyxExternal" in saved, saved[:3000]


@case
def streamed_positions(p):
    s, ok = session(p)
    ok(b"SETUNITS / km")
    sat = b" */Satellite/s1 "
    for cmd, want in [(b"SETPOSITIONECF" + sat + EPOCH + b" 7000 0 0 0 7.5 0", b"ACK"),
                      (b'SETPOSITIONECF' + sat + b'"1 Jul 2007 12:01:00.00" 6999 450 0 -0.1 7.5 0', b"ACK"),
                      (b'SETPOSITIONECF' + sat + b'"1 Jul 2007 12:00:30.00" 6999 450 0 -0.1 7.5 0', b"NACK"),
                      (b'SETPOSITIONECF' + sat + b'"1 Jul 2007 12:02:00" 6999 450 0 -0.1 7.5', b"NACK"),
                      (b'SETPOSITION' + sat + b'GEO "1 Jul 2007 12:02:00.00" 6999 450 0 -0.1 7.5 0', b"NACK"),
                      (b'SETPOSITIONECF' + sat + b'1 Jul 2007 12:02:00.00 6999 450 0 -0.1 7.5 0', b"NACK"),
                      (b'SETPOSITION' + sat + b'lla "1 Jul 2007 12:02:00.00" 10 20 400 0.01 0.05 0', b"ACK"),
                      (b"PRUNE" + sat + b"60 20", b"ACK")]:
        ok(cmd, want)
    got = text(s, ok, b"POSITION */Satellite/s1", "POSITION")
    # the first point: on the equator at the prime meridian, moving east
    assert got.startswith(b"0.000000 0.000000 621.863000 0.000000 0.061388 0.000000 7000.000000 0.000000 "
                          b"0.000000 0.000000 7.500000 0.000000 "), got
    assert len(got.split()) == 18 and got.endswith(b"\n"), got
    got = text(s, ok, b"GETTIMEPERIOD */Satellite/s1", "GETTIMEPERIOD")
    assert got == b'"1 Jul 2007 12:00:00.00", "1 Jul 2007 12:02:00.00"', got
    ok(b'POSITION */Satellite/s1 "1 Jul 2007 13:00:00.00"', b"NACK")
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    assert "Pyx/ZEP: Unrecognized parameter: GEO for SETPOSITION" in p.stderr()


if __name__ == "__main__":
    signal.alarm(600)
    sys.exit(rc.main())
