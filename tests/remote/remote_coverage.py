#!/usr/bin/env python3
"""A coverage run over a real connection, as a new user would drive it: the default scenario,
a Walker constellation, a coverage definition over it and two figures of merit, and their
reports with GETREPORT. The rows that come over the port are checked against the grid and
the interval, and must equal the rows the same commands print when run from a command file.

Usage: remote_coverage.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, shutil, subprocess, sys

import remote_client as rc
from remote_client import expect, list_reply

rc.CASES.clear()
case = rc.case

COV = b"*/CoverageDefinition/cov"
SETUP = [b"LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc",
         b'SETTIMEPERIOD */ "1 Jul 2007 12:00:00.00" "1 Jul 2007 14:00:00.00"',
         b"WALKER */Satellite/Sat1 6 4 1 360 YES walk",
         b"NEW / */CoverageDefinition cov",
         b"COVGRID " + COV + b" DEFINITION LATBOUNDS -20 20",
         b"COVGRID " + COV + b" RESOLUTION LATLON 10",
         b"ASSIGNASSET " + COV + b" */Constellation/walk",
         b"COMPUTEACCESSES " + COV,
         b"NEW / " + COV + b"/FigureOfMerit simple",
         b"NEW / " + COV + b"/FigureOfMerit count",
         b"FOMDEFINE " + COV + b"/FigureOfMerit/count DEFINITION NUMBEROFACCESSES TOTAL",
         b"FOMDEFINE " + COV + b"/FigureOfMerit/count SATISFACTION ATLEAST 1"]
PERCENT = b'GETREPORT ' + COV + b' "Percent Coverage"'
BYPOINT = b'GETREPORT ' + COV + b'/FigureOfMerit/count "Value By Point"'


def install_styles(p):
    # the coverage styles come with the installation's library
    shutil.copytree(os.path.join(rc.DATA, "PyxData", "Styles"), os.path.join(p.tmp, "install", "PyxData", "Styles"))


def from_command_file(p):
    """The reports' lines as `pyx --run` prints them for the same commands."""
    path = os.path.join(p.tmp, "Run")
    with open(path, "wb") as f:
        f.write(b"\n".join(SETUP + [PERCENT, BYPOINT]) + b"\n")
    r = subprocess.run([rc.PYX, "--run", "Run"], env=p.env, cwd=p.tmp, capture_output=True, timeout=300)
    assert r.returncode == 0, r.stderr.decode(errors="replace")[-4000:]
    return r.stdout.decode().splitlines()


@case
def coverage_over_the_port(p):
    install_styles(p)
    s = p.connect()
    s.settimeout(120)  # the grid's accesses are computed inside the command
    for cmd in SETUP:
        expect(s, cmd)
    expect(s, PERCENT)
    percent = [r.decode() for r in list_reply(s, "GETREPORT")]
    expect(s, BYPOINT)
    points = [r.decode() for r in list_reply(s, "GETREPORT")]
    s.settimeout(5)
    expect(s, b"ZEPCONTROL / PING", b"Pyx is aliveACK")

    # Percent Coverage: the interval's times, each a share between 0 and 100 of a grid area
    assert percent[0] == ('"Time (UTCG)","% Coverage","Area Coverage (km^2)","% Accum Coverage",'
                          '"Accum Area Coverage (km^2)"'), percent[:3]
    rows = [[r.split(",")[0]] + [float(v) for v in r.split(",")[1:]] for r in percent[1:] if r]
    assert rows[0][0] == "1 Jul 2007 12:00:00.00" and rows[-1][0] == "1 Jul 2007 14:00:00.00", (rows[0], rows[-1])
    band = 0.342 * 5.1007e8  # km^2 from 20 S to 20 N
    accum = 0.0
    for t, share, area, share_accum, area_accum in rows:
        assert 0.0 <= share <= share_accum <= 100.0, (t, share, share_accum)
        assert share_accum >= accum, ("the accumulated coverage never falls", t)
        accum = share_accum
        # each share is of the band's area
        assert abs(area - share / 100.0 * band) <= 0.01 * band and area_accum <= 1.01 * band, (t, area, share)
    assert accum > 0.0, "24 satellites over two hours cover some of the band"

    # Value By Point: one row a grid point, inside the band, a whole count of accesses
    assert points[0].startswith('"Latitude (deg)","Longitude (deg)","FOM Value"'), points[:2]
    cells = [r.split(",") for r in points[1:] if r]
    assert cells, points
    for lat, lon, value, *rest in cells:
        assert -20.0 <= float(lat) <= 20.0 and -180.0 <= float(lon) <= 360.0, (lat, lon)
        assert float(value) >= 0.0 and float(value) == int(float(value)), value
    assert len({(c[0], c[1]) for c in cells}) == len(cells), "each point once"

    # the same commands run from a command file print the same rows
    printed = from_command_file(p)
    for line in percent + points:
        if line:
            assert line in printed, (line, printed[:20])


if __name__ == "__main__":
    sys.exit(rc.main())
