#!/usr/bin/env python3
"""The place, planet, element-set and map-window commands over a real connection, byte for
byte, with remote_client.py's program and helpers.

Usage: remote_places.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, signal, sys

import remote_client as rc
from remote_client import reply, recv_exact, HDR

rc.CASES.clear()
case = rc.case
HERE = os.path.dirname(os.path.abspath(__file__))
TLE = os.path.join(HERE, "..", "data", "remote", "tle_sets.tce")


def session(p):
    return rc.session(p, b"NEW / Scenario sc1")


def text(s, ok, cmd, word):
    ok(cmd)
    return reply(s, word)


@case
def facility_commands(p):
    s, ok = session(p)
    ok(b"NEW / */Facility f1")
    ok(b"SETUNITS / km")
    table = [(b"SETPOSITION */Facility/f1 GEODETIC 35.4259 -116.8895 1.0", b"ACK"),
             (b"SETPOSITION */Facility/f1 GEODETIC 91 0 0", b"NACK"),
             (b"SETPOSITION */Facility/f1 GEODETIC 45 400 0", b"NACK"),
             (b"SETPOSITION */Facility/f1 GEODETIC 0 0 -1.5", b"NACK"),
             (b"SETPOSITION */Facility/f1 CARTESIAN 0 0 0", b"NACK"),
             (b"SETPOSITION */Facility/f1 CYLINDRICAL -1 0 0", b"NACK"),
             (b"SETPOSITION */Facility/f1 POLAR 1 2 3", b"NACK"),
             (b"SETPOSITION */Facility/f1 1 2", b"NACK"),
             (b"SETPOSITION */Facility/f1 \x01\xfe\xff 1 2 3", b"NACK"),
             (b"SETPOSITION */Facility/nowhere 1 2 3", b"NACK"),
             (b"SETCOLOR */Facility/f1 nosuchcolour", b"NACK"),
             (b"MARKER */Facility/f1 TRIANGLE", b"NACK"),
             (b"LABEL */Facility/f1 ONWARD", b"NACK"),
             (b"NOSUCHWORD */Facility/f1", b"NACK")]
    for cmd, want in table:
        ok(cmd, want)
    # every refusal above left the first position
    got = text(s, ok, b"POSITION */Facility/f1", "POSITION")
    assert got == b"35.425900 -116.889500 1.000000 -2353.617837 -4641.342080 3677.051433\n", got
    ok(b"SETPOSITION */Facility/f1 45 -360 0")
    got = text(s, ok, b"POSITION */Facility/f1", "POSITION")
    assert got.startswith(b"45.000000 -360.000000 0.000000 ") and got.endswith(b"\n"), got
    got = text(s, ok, b'POSITION */Facility/f1 "1 Jul 2007 12:00:00.00"', "POSITION")
    assert len(got.split()) == 9 and got.endswith(b"\n"), got
    ok(b"SETCONSTRAINT */Facility/f1 frob 1", b"NACK")
    ok(b"SETCONSTRAINT */Facility/f1 LIGHTING DIRECTSUN")
    ok(b"LABEL */Facility/f1 " + b"x" * 1100, b"NACK")
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    err = p.stderr()
    assert "Pyx/ZEP: Unrecognized parameter:  FROB for SETCONSTRAINT" in err, err[-2000:]
    assert "Pyx/ZEP: Unrecognized parameter:  ONWARD for LABEL" in err, err[-2000:]
    # what was set is what a save writes
    d = rc.save(p, ok, b"*/Facility/f1")
    assert os.path.exists(os.path.join(d, "f1.f")), os.listdir(d)


@case
def area_target_commands(p):
    s, ok = session(p)
    ok(b"NEW / */AreaTarget a1")
    ok(b"SETUNITS / km")
    at = b"*/AreaTarget/a1 "
    for cmd, want in [(b"SETBOUNDARY " + at + b"PATTERN 3 10 20 10 21 11 21", b"ACK"),
                      (b"SETBOUNDARY " + at + b"3 10 20 10 21 11 21", b"ACK"),
                      (b"SETBOUNDARY " + at + b"PATTERN 3 10 20 10 21", b"NACK"),
                      (b"SETBOUNDARY " + at + b"PATTERN 0", b"NACK"),
                      (b"SETBOUNDARY " + at + b"CIRCLE 10", b"NACK"),
                      (b"SETBOUNDARY " + at + b"ELLIPSE 100 50", b"NACK"),
                      (b"SETPOSITION " + at + b"10 20", b"NACK"),
                      (b"SETPOSITION " + at + b"1000 0 0", b"NACK"),
                      (b"SETPOSITION " + at + b"10 20 0", b"ACK"),
                      (b"SETBOUNDARY " + at + b"ELLIPSE 100 50 45", b"ACK"),
                      (b"SETCONSTRAINT " + at + b"LIGHTING DIRECTSUN", b"NACK"),
                      (b"SETCOLOR " + at + b"5 POLYGON", b"ACK"),
                      (b"LABEL " + at + b"ONWARD", b"ACK"),
                      (b"RENAME " + at + b"a2", b"ACK")]:
        ok(cmd, want)
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    err = p.stderr()
    # the whole argument text, its leading blank included
    for t in ["Pyx/ZEP: Missing parameter:  PATTERN 3 10 20 10 21 for SetBoundary\n",
              "Pyx/ZEP: Invalid value:  PATTERN 0 for SetBoundary\n",
              "Pyx/ZEP: Unrecognized parameter:  CIRCLE 10 for SetBoundary\n",
              "Pyx/ZEP: Missing parameter:  ELLIPSE 100 50 for SetBoundary\n",
              "Pyx/ZEP: Missing parameter:  10 20 for SetPosition\n",
              "Pyx/ZEP: Invalid value:  1000 0 0 for SetPosition\n",
              "Pyx/ZEP: Unrecognized parameter:  LIGHTING for SETCONSTRAINT\n"]:
        assert t in err, (t, err[-3000:])
    d = rc.save(p, ok, b"*/AreaTarget/a2")
    saved = open(os.path.join(d, "a2.at")).read()
    assert "Ellipse" in saved, saved[:2000]


@case
def planet_commands(p):
    s, ok = session(p)
    ok(b"NEW / */Planet p1")
    for cmd, want in [(b"LABELS */Planet/p1 ON", b"ACK"), (b"LABEL */Planet/p1 OFFICE", b"ACK"),
                      (b"LABEL */Planet/p1 MAYBE", b"NACK"),
                      (b"SETCONSTRAINTS */Planet/p1 FROB 1", b"NACK"),
                      (b"NOSUCH */Planet/p1", b"NACK"), (b"RENAME */Planet/p1 p2", b"ACK"),
                      (b"SUBOBJUNLOAD */Planet/p2", b"ACK"), (b"DOESOBJEXIST / */Planet/p2", b"ACK")]:
        ok(cmd, want)
    assert reply(s, "DOESOBJEXIST") == b"1"
    assert "Pyx/ZEP: Unrecognized parameter:  FROB for SETCONSTRAINT" in p.stderr()


@case
def element_sets(p):
    s, ok = session(p)
    t = TLE.encode()
    # a key: one satellite of the set, propagated over the scenario's interval
    ok(b"TLEFILELOAD */ " + t + b" 28057")
    ok(b"TLEFILELOAD */ " + t + b" 00005")
    ok(b"ALLINSTANCENAMES /")
    names = reply(s, "ALLINSTANCENAMES").split()
    sats = sorted(n.rsplit(b"/", 1)[1] for n in names if b"/Satellite/" in n)
    assert sats == [b"tle-00005", b"tle-28057"], sats
    for cmd in [b"TLEFILELOAD */ " + t + b" 99999", b"TLEFILELOAD */ /no/such.tce",
                b"TLEFILELOAD */ " + t + b" 28057 MERGEON", b"TLEFILELOAD */",
                b'TLEFILELOAD */ ' + t + b' PROPON 60 1 Jul 2007 12:00:00.00 2 Jul 2007 12:00:00.00']:
        ok(cmd, b"NACK")
    ok(b'TLEFILELOAD */ ' + t + b' 20413 PROPON 600 "29 Dec 2005 19:00:00.00" "29 Dec 2005 20:00:00.00" MERGEOFF')
    for n in [b"tle-20413", b"tle-20413_2"]:
        ok(b"DOESOBJEXIST / */Satellite/" + n)
        assert reply(s, "DOESOBJEXIST") == b"1", n
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")


@case
def map_commands(p):
    s, ok = session(p)
    # the scenario's one map window answers; a second one does not exist
    for cmd in [b"ZOOM */ OUT", b"ZOOM */ IN", b"ZOOM */ REGION 10 -20 40 30", b"ZOOM */ OUT",
                b"MEASURE */ DISTANCE", b"ASPECTRATIO */", b"WINDOW2D */ PLACE 100 50",
                b"WINDOW2D */ PLACE 100 50 1", b"WINDOW2D */ 1 SIZE 800 400", b"WINDOW2D */ SETFRAME MINIMAL",
                b"WINDOW2D */ TOOLBAR OFF", b"WINDOW2D */ TOOLBAR ON"]:
        ok(cmd, b"ACK")
    for cmd in [b"ZOOM */ REGION 40 30 10 -20", b"ZOOM */ IN 2", b"WINDOW2D */ PLACE 100",
                b"WINDOW2D */ 2 PLACE 100 50", b"PRINT */", b"PRINT */ 2", b"IMAGE */ earth.bmp SHOW",
                b"WINDOW2D */ SPIN"]:
        ok(cmd, b"NACK")
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    assert "Pyx/ZEP: Unrecognized parameter: SPIN for WINDOW2D" in p.stderr()


def write_bmp(path):
    """A 2 x 2 uncompressed 24-bit Windows bitmap."""
    import struct
    rows = bytes([0, 0, 255, 0, 255, 0, 0, 0]) * 2
    head = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(rows), 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + rows)


@case
def map_images(p):
    import tempfile
    s, ok = session(p)
    with tempfile.TemporaryDirectory() as d:
        pic = os.path.join(d, "inlay.bmp").encode()
        write_bmp(pic)
        with open(os.path.join(d, "inlay.pos"), "w") as f:
            f.write("10 20 30 40\n")
        def inlays():
            """The map's inlay lines as a save of the scenario writes them."""
            out = os.path.join(d, "saved%d" % len(os.listdir(d)))
            os.makedirs(out)
            ok(b"SAVE / * " + out.encode())
            sc = open(os.path.join(out, "sc1.sc")).read()
            return [l.strip() for l in sc.split("Begin ImageInlays")[1].split("End ImageInlays")[0].splitlines()
                    if l.strip()] if "Begin ImageInlays" in sc else []
        quoted = '"' + pic.decode()[:-4] + '"'
        # shown once however often asked (its extent in its position file); TOGGLE hides it
        # again, HIDE then changes nothing
        ok(b"IMAGE */ " + pic + b" SHOW")
        ok(b"IMAGE */ " + pic + b" SHOW")
        assert inlays() == [quoted], inlays()
        ok(b"IMAGE */ " + pic + b" TOGGLE")
        assert inlays() == [], inlays()
        for cmd in [b"IMAGE */ " + pic + b" HIDE", b"IMAGE */ inlay.bmp TOGGLE", b"IMAGE */ inlay.bmp HIDE",
                    b"IMAGE */ " + pic + b" SHOW -10 -20 10 20 1"]:
            ok(cmd, b"ACK")
        assert inlays() == [quoted], inlays()
        for cmd in [b"IMAGE */ " + pic + b" SHOW 1 2", b"IMAGE */ " + pic + b" SHOW 10 -20 -10 20",
                    b"IMAGE */ " + pic + b" BLINK", b"IMAGE */ " + pic + b" SHOW 2", b"IMAGE */ nowhere.bmp SHOW"]:
            ok(cmd, b"NACK")
        ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    assert "not shown on this map" not in p.stderr()


if __name__ == "__main__":
    signal.alarm(600)
    sys.exit(rc.main())
