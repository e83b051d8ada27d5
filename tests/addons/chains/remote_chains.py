#!/usr/bin/env python3
"""The chain and constellation commands over a real connection, byte for byte, with
remote_client.py's program and helpers; what they changed is read back from the saved files.

Usage: remote_chains.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, signal, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "remote"))
import remote_client as rc  # noqa: E402
from remote_client import reply  # noqa: E402

rc.CASES.clear()
case = rc.case


def session(p):
    return rc.session(p, b"NEW / Scenario sc", b"NEW / */Facility f1", b"NEW / */Facility f2",
                      b"NEW / */Satellite sat1", b"NEW / */Satellite sat10")


def saved(p, ok, obj, name):
    d = os.path.join(p.tmp, "saved-" + name.replace(".", "-"))
    os.makedirs(d, exist_ok=True)
    ok(b"SAVE / " + obj + b" " + d.encode())
    return open(os.path.join(d, name)).read()


@case
def chain_commands(p):
    s, ok = session(p)
    ok(b"NEW / */Chain c")
    ok(b"LISTSUBOBJECTS */Chain/c")
    assert reply(s, "LISTSUBOBJECTS") == b"No objects found"
    c = b"*/Chain/c "
    table = [(b"ADDOBJECT " + c + b"Facility/f1", b"ACK"),
             (b"ADDOBJECT " + c + b"*/Satellite/sat10", b"ACK"),
             (b"ADDOBJECT " + c + b"Satellite/sat1", b"ACK"),
             (b"ADDOBJECT " + c + b"Satellite/nosuch", b"NACK"),
             (b"ADDOBJECT " + c, b"NACK"),
             (b"REMOVEOBJECT " + c + b"Facility/f2", b"NACK"),
             (b"REMOVEOBJECT " + c + b"Satellite/sat10", b"ACK"),
             (b"ADDOBJECT " + c + b"Facility/f2", b"ACK"),
             (b"SETCHAINSGFX " + c + b"STATIC ON", b"ACK"),
             (b"SETCHAINSGFX " + c + b"animation off", b"ACK"),
             (b"SETCHAINSGFX " + c + b"STATIC", b"NACK"),
             (b"SETCHAINSGFX " + c + b"BOTH ON", b"NACK"),
             (b"SETCHAINSGFX " + c + b"STATIC MAYBE", b"NACK"),
             # no maximum yet: a value is refused until the limit is on
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN 45", b"NACK"),
             (b"SETMAXANGLEBETWEEN " + c + b"45", b"NACK"),
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN ON", b"ACK"),
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN 45", b"ACK"),
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN 181", b"NACK"),
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN -1", b"NACK"),
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN 4five", b"NACK"),
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN nan", b"NACK"),
             (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN", b"NACK"),
             (b"SETCONSTRAINT " + c + b"ANGLEBETWEEN ON", b"NACK"),
             (b"MINANGLEBETWEENON " + c, b"ACK"),
             (b"SETMINANGLEBETWEEN " + c + b"10", b"ACK"),
             (b"SETMINANGLEBETWEEN " + c + b"ten", b"NACK"),
             (b"MINANGLEBETWEENONX " + c, b"ACK"),
             (b"STATICGRAPHICSOFF " + c, b"ACK"),
             (b"STATICGRAPHICSON " + c, b"ACK"),
             (b"ANIMATIONGRAPHICSON " + c, b"ACK"),
             # the 20 letters decide
             (b"ANIMATIONGRAPHICSOFFANDMORE " + c, b"ACK"),
             (b"RENAME " + c + b"bad.name", b"NACK"),
             (b"NOSUCHWORD " + c, b"NACK")]
    for cmd, want in table:
        ok(cmd, want)
    ok(b"LISTSUBOBJECTS */Chain/c")
    assert reply(s, "LISTSUBOBJECTS") == b"Facility/f1 Satellite/sat1 Facility/f2 ", "members"
    text = saved(p, ok, b"*/Chain/c", "c.c")
    for line in ["    Object  Facility/f1\n    Object  Satellite/sat1\n    Object  Facility/f2\n",
                 "   MinAngle    0.174533\n   MaxAngle    0.785398\n",
                 "    ShowStatic\t\tOn\n    ShowAnimationHighlight\t\tOff\n    ShowAnimationLine\t\tOff\n"]:
        assert line in text, (line, text)
    # a refused value changed nothing; the limits go off again
    for cmd in (b"SETCONSTRAINT " + c + b"MAXANGLEBETWEEN OFF", b"MINANGLEBETWEENOFF " + c):
        ok(cmd)
    text = saved(p, ok, b"*/Chain/c", "c.c")
    assert "Angle" not in text, text
    ok(b"RENAME " + c + b"c2")
    ok(b"DOESOBJEXIST / */Chain/c2")
    assert reply(s, "DOESOBJEXIST") == b"1"
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")


@case
def constellation_commands(p):
    s, ok = session(p)
    ok(b"NEW / */Constellation con")
    n = b"*/Constellation/con "
    for m in (b"Facility/f1", b"Facility/f2", b"Satellite/sat1"):
        ok(b"ADDOBJECT " + n + m)
    table = [(b"SETCONSTRAINT " + n + b"OPERATOR ATLEAST", b"NACK"),
             (b"SETCONSTRAINT " + n + b"OPERATOR ATLEAST 0", b"NACK"),
             (b"SETCONSTRAINT " + n + b"OPERATOR ATLEAST two", b"NACK"),
             (b"SETCONSTRAINT " + n + b"OPERATOR EXACTLY -1", b"NACK"),
             (b"SETCONSTRAINT " + n + b"OPERATOR MOST 2", b"NACK"),
             (b"SETCONSTRAINT " + n + b"OPERATION ANY", b"NACK"),
             (b"SETCONSTRAINT " + n + b"OPERATOR", b"NACK"),
             (b"SETCONSTRAINT " + n + b"OPERATOR ANY", b"ACK"),
             (b"LISTOPERATOR " + n, b"ACK"),
             (b"SETCONSTRAINT " + n + b"operator atleast 2", b"ACK"),
             (b"LISTOPERATOR " + n, b"ACK"),
             (b"SETOPERATOR " + n + b"EXACTLY 1", b"ACK"),
             (b"LISTOPERATOR " + n, b"ACK"),
             (b"SETOPERATOR " + n + b"ATLEAST 0", b"NACK"),
             (b"SETOPERATOR " + n + b"EXACTLY x", b"NACK"),
             (b"SETOPERATOR " + n + b"NONEOF", b"ACK"),
             (b"LISTOPERATOR " + n, b"ACK"),
             (b"SETCHAINSGFX " + n + b"CONHIDE", b"ACK"),
             (b"SETCHAINSGFX " + n + b"conrestore", b"ACK"),
             (b"SETCHAINSGFX " + n + b"STATIC ON", b"NACK"),
             (b"SETCHAINSGFX " + n, b"NACK"),
             (b"HIDEALLGRAPHICS " + n, b"ACK"),
             (b"RESTOREGRAPHICS " + n, b"ACK"),
             (b"REMOVEOBJECT " + n + b"Satellite/sat10", b"NACK"),
             (b"REMOVEOBJECT " + n + b"Satellite/sat1", b"ACK"),
             (b"NOSUCH " + n, b"NACK")]
    for cmd, want in table:
        ok(cmd, want)
    ok(b"LISTSUBOBJECTS */Constellation/con")
    assert reply(s, "LISTSUBOBJECTS") == b"Facility/f1 Facility/f2 "
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")
    err = p.stderr()
    # the conditions as LISTOPERATOR told them, in order
    said = [l[2:] for l in err.splitlines() if l[:2] == "I " and l[2:] in ("ANY", "ATLEAST 2", "EXACTLY 1", "NONEOF")]
    assert said == ["ANY", "ATLEAST 2", "EXACTLY 1", "NONEOF"], err[-3000:]
    text = saved(p, ok, b"*/Constellation/con", "con.cn")
    assert "   Operator    XNofM\n   Order       0\n" in text, text
    assert "Satellite/sat1" not in text, text


if __name__ == "__main__":
    signal.alarm(600)
    sys.exit(rc.main())
