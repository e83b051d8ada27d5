#!/usr/bin/env python3
"""The sensor commands over a real connection, byte for byte, with remote_client.py's
program and helpers.

Usage: remote_sensors.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, sys

import remote_client as rc
from remote_client import reply, recv_exact

rc.CASES.clear()
case = rc.case
FAC = b"*/Facility/f1/Sensor/s1"
SAT = b"*/Satellite/sat1/Sensor/s2"


def session(p):
    return rc.session(p, b"NEW / Scenario sc1", b"NEW / */Facility f1", b"NEW / */Facility/f1/Sensor s1",
                      b"NEW / */Satellite sat1", b"NEW / */Satellite/sat1/Sensor s2")


def query(s, ok, obj=FAC, words=b""):
    ok(b"SENSORQUERY " + obj + words)
    return reply(s, "SENSORQUERY")


def saved(p, ok, name):
    d = os.path.join(p.tmp, "saved-" + name)
    os.makedirs(d)
    ok(b"SAVE / */Facility/f1/Sensor/s1 " + d.encode())
    return open(os.path.join(d, "s1.sn")).read()


@case
def sensor_commands(p):
    s, ok = session(p)
    ok(b"SETUNITS / km")
    table = [(b"SETCOLOR " + FAC + b" 3", b"ACK"), (b"SETCOLOR " + FAC + b" nosuchcolour", b"NACK"),
             (b"SETCOLOR " + FAC, b"NACK"),
             (b"PROJECTION " + FAC + b" ALTITUDES 100 200 3", b"ACK"),
             (b"PROJECTION " + FAC + b" ALTITUDES 100 50 2", b"NACK"),
             (b"PROJECTION " + SAT + b" ALTITUDES 100 200 3", b"NACK"),
             (b"PROJECTION " + FAC + b" off", b"ACK"), (b"PROJECTION " + FAC + b" ONX", b"ACK"),
             (b"PROJECTION " + FAC + b" SIDEWAYS", b"NACK"),
             (b"PERSISTENCE " + FAC + b" 30", b"ACK"), (b"PERSISTENCE " + FAC + b" soon", b"NACK"),
             (b"SETRESOLUTION " + FAC + b" FOCALLENGTH 2", b"ACK"),
             (b"SETRESOLUTION " + FAC + b" IQEQUATION2 1 2 3", b"NACK"),
             (b"SETRESOLUTION " + FAC + b" APERTURE 1", b"NACK"),
             (b"SETCONSTRAINT " + FAC + b" frob 1", b"NACK"),
             (b'SWATH ' + FAC + b' "1 Jan 2000 00:00:00.00" "1 Jan 2000 00:01:00.00" "1 Jan 2000 00:02:00.00"', b"NACK"),
             (b"SWATH " + FAC + b" 1 Jan 2000 00:00:00.00", b"NACK"),
             (b"NOSUCHWORD " + FAC, b"NACK"), (b"SETCOLOR */Facility/f1/Sensor/none 3", b"NACK"),
             (b"SETCOLOR " + FAC + b" " + b"9" * 1100, b"NACK"),
             (b"SETCOLOR " + FAC + b" \x01\xfe\xff", b"NACK")]
    for cmd, want in table:
        ok(cmd, want)
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    err = p.stderr()
    assert "Pyx/ZEP: Unrecognized parameter:  FROB for SETCONSTRAINT" in err, err[-2000:]
    # what the accepted commands set is what a save writes
    text = saved(p, ok, "a")
    import re
    def value(key):
        m = re.search(r"^\s*" + key + r"\s+(\S+)", text, re.M)
        assert m, (key, text[:3000])
        return float(m.group(1))
    # 2 km, 30 s, colour 3; refused commands left them
    assert value("FocalLength") == 2000.0 and value("PersistenceDuration") == 30.0, text[:3000]
    assert value("PatternColor") == 3, text[:3000]
    ok(b"RENAME " + FAC + b" s9")
    ok(b"DOESOBJEXIST / */Facility/f1/Sensor/s9")
    assert reply(s, "DOESOBJEXIST") == b"1"
    ok(b"RENAME */Facility/f1/Sensor/s9 bad.name", b"NACK")


@case
def define_and_point(p):
    s, ok = session(p)
    table = [(b"DEFINE " + FAC + b" SimpleCone 90", b"ACK"), (b"DEFINE " + FAC + b" SimpleCone 0", b"NACK"),
             (b"DEFINE " + FAC + b" SimpleCone 91", b"NACK"),
             (b"DEFINE " + FAC + b" conical 0 30 -360 360", b"ACK"),
             (b"DEFINE " + FAC + b" Conical 0 30 360 360", b"NACK"),
             (b"DEFINE " + FAC + b" Rectangular 10 20", b"ACK"),
             (b"DEFINE " + FAC + b" NoSuchType 1", b"NACK"),
             (b"POINT " + FAC + b" Fixed Quaternion 0 0 0 2", b"NACK"),
             (b"POINT " + FAC + b" Fixed Euler 313 400 0 0", b"NACK"),
             (b"POINT " + FAC + b" Spinning", b"NACK"),
             (b"POINT " + FAC + b" NoSuchMethod 1", b"NACK"),
             (b"POINT " + FAC + b" RELATIVE 0 30 100", b"NACK")]
    for cmd, want in table:
        ok(cmd, want)
    err = p.stderr()
    for t in ["Pyx/ZEP: Invalid simple cone sensor parameters\n", "Pyx/ZEP: Invalid conic sensor parameters\n",
              "Pyx/ZEP: Invalid pointing parameters\n", "Pyx/ZEP: Invalid pointing type: NoSuchMethod\n",
              "Pyx/ZEP: Invalid Fixed pointing parameters\n"]:
        assert t in err, (t, err[-3000:])
    text = saved(p, ok, "rect")
    assert "Rectangular" in text, text[:2000]
    # each form read back by SENSORQUERY; the quaternion shown keeps the mounting of a sensor
    # on a place, a half turn about x
    for cmd, want in [
            (b"Fixed AzEl 30 60", b"Pointing Fixed: Az-El; Azimuth: 30.000000 deg; Elevation: 60.000000 deg"),
            (b"Fixed Quaternion 0 0 0 1", b"Pointing Fixed: Quaternion; 1.000000 0.000000 0.000000 0.000000"),
            (b"Fixed Euler 321 10 20 30",
             b"Pointing Fixed: Euler Angles; Euler1: 10.000000 deg; Euler2: 20.000000 deg; Euler3: 30.000000 deg; Sequence: 321"),
            (b"RELATIVE 45 10 100 200 2", b"Pointing Fixed: Az-El; Azimuth: 45.000000 deg; Elevation: 10.000000 deg")]:
        ok(b"POINT " + FAC + b" " + cmd)
        got = query(s, ok)
        assert got == want, (cmd, got)
    ok(b"POINT " + SAT + b" RELATIVE 0 30 100")
    assert query(s, ok, SAT, b" POINTING") == b"Pointing Fixed: Az-El; Azimuth: 0.000000 deg; Elevation: 30.000000 deg"
    ok(b"SENSORQUERY " + FAC + b" TARGETS", b"NACK")
    assert reply(s, "SENSORQUERY") == b"Error Processing Command."
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")


if __name__ == "__main__":
    import signal
    signal.alarm(600)
    sys.exit(rc.main())
