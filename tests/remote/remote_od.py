#!/usr/bin/env python3
"""The KELM commands of satellites, facilities and the scenario over a real connection, with
remote_client.py's program and helpers; what they changed is read back from the files the
objects save.

Usage: remote_od.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, sys

import remote_client as rc
from remote_client import reply

rc.CASES.clear()
case = rc.case


@case
def kelm_commands(p):
    s, ok = rc.session(p, b"NEW / Scenario sc1", b'SETEPOCH */ "1 Jul 2007 12:00:00.00"',
                       b"NEW / */Satellite s1", b"NEW / */Facility f1")
    # each refused command is answered NACK with its reason and changes nothing
    for cmd, why in [(b"KELM */Satellite/s1 SETCOVARIANCE SET 1 2 3", b"Missing Parameter"),
                     (b"KELM */Facility/f1 SETPOSITIONSIGMA LATSIGMA 1 BOGUS", b"Unrecognized Parameter: BOGUS"),
                     (b"KELM * SETFORCEMODEL MOON OFF FROGS", b"Unrecognized parameter: FROGS")]:
        ok(cmd, b"NACK")
        assert why in reply(s, "KELM"), cmd
    for cmd in [b"KELM */Satellite/s1 SETTRKID 17",
                b'KELM */Satellite/s1 SETODTIMES OFF "1 Jul 2007 13:00:00.00" "1 Jul 2007 15:00:00.00" 30',
                b"KELM */Satellite/s1 SETTRANSDELAY DISTANCE 12.5",
                b"KELM */Facility/f1 SETTRKID 101",
                b'KELM */Facility/f1 SETMEASBIAS ADD SIMPLE "2W RANGE" NO 20 5',
                b"KELM */Facility/f1 SETTRANSDELAY TIME 0.001",
                b"KELM * SETFORCEMODEL MOON OFF MAXDEGREE 20",
                b'KELM * SETREFDATE "2 Jul 2007 12:00:00.00"']:
        ok(cmd)
    # no tracking files are named, so the formatting run is refused before the engine
    # starts, and with no merged tracking file the orbit determination is refused too
    ok(b"RUNTDF *", b"NACK")
    why = reply(s, "RUNTDF")
    assert b"No tracking data files selected" in why, why
    ok(b"PERFORMOD *", b"NACK")
    why = reply(s, "PERFORMOD")
    assert b"Error: Unable to open TDF file" in why, why
    assert "File: merged.df" in p.stderr(), "the post names the missing file"
    d = rc.save(p, ok, b"*")
    sa = open(os.path.join(d, "s1.sa")).read()
    for t in ["VehicleID               17\n", "ODStartTime             1 Jul 2007 13:00:00.00", "EstimateOrb             Off\n",
              "TimeStep            30.000000\n", "UseTransponderDelay      Yes\n", "TransponderDelay     1.250000000000e+01\n",
              "Covar1_1            1.000000000000e+14\n"]:
        assert t in sa, (t, sa[-3000:])
    fa = open(os.path.join(d, "f1.f")).read()
    for t in ["FacilityID       101\n", "MeasId          51\n", "Value           20.000000\n",
              "UseTransponderDelay      Yes\n", "TransponderDelay     2.997924580000e+05\n", "LocEstimate      No\n"]:
        assert t in fa, (t, fa[-3000:])
    sc = open(os.path.join(d, "sc1.sc")).read()
    for t in ["MoonPert              False\n", "MaxDegree             20\n", "ReferenceDate         2 Jul 2007 12:00:00.00\n",
              "SunPert               True\n"]:
        assert t in sc, (t, sc[-3000:])


if __name__ == "__main__":
    sys.exit(rc.main())
