#!/usr/bin/env python3
"""The remote command words of every class and what is known of each; writes the command
reference (docs/commands.md) and its help page (data/PyxData/Help/REMOTE/remote.html).

Usage: commands.py SOURCE_ROOT            rewrite both files under SOURCE_ROOT
       commands.py --markdown | --html    print one of them
       commands.py --words                print "GROUP WORD" lines, one a word

The words are those the dispatchers compare their command against; tests/remote/
remote_reference.py checks the dispatcher sources and a running pyx against this list, and
both files against what this script writes.
"""
import html, os, sys

# group: (title, who takes the words, a path that reaches one in a test, dispatcher sources)
GROUPS = [
    ("Control", "the connection itself: `ZEPCONTROL / WORD...`", None,
     ["src/remote/QoApRmtMsgRead.cpp"]),
    ("Application", "the application, path `/`", "/",
     ["src/remote/QoApRmtMsgCmds.cpp", "src/remote/QoRmtAsync.cpp"]),
    ("Reports", "every object that has report styles (the reports, graphs and their lines)", "*/Satellite/s1",
     ["src/reports/QoRptIpc.cpp"]),
    ("Scenario", "the scenario, path `*`", "*",
     ["src/remote/QoScRmtMsg.cpp", "src/addons/od/QoODRmt.cpp"]),
    ("Vehicle", "satellites, aircraft, ships, ground vehicles, missiles, launch vehicles", "*/Satellite/s1",
     ["src/remote/QoVeRmtMsg.cpp", "src/remote/QoVeLtRmtMsg.cpp"]),
    ("Place", "facilities and targets", "*/Facility/f1", ["src/remote/QoFaRmtMsg.cpp"]),
    ("AreaTarget", "area targets", "*/AreaTarget/a1", ["src/remote/QoAtRmtMsg.cpp"]),
    ("Planet", "planets", "*/Planet/p1", ["src/remote/QoPlRmtMsg.cpp"]),
    ("Star", "stars and the access commands of every object that has accesses", "*/Star/st1",
     ["src/remote/QoIvRmtMsg.cpp"]),
    ("Sensor", "sensors", "*/Satellite/s1/Sensor/sn", ["src/remote/QoSnRmtMsg.cpp"]),
    ("DisplayTimes", "every object with display intervals", "*/Facility/f1",
     ["src/remote/QoRmtDispTimes.cpp"]),
    ("CloseApproach", "the scenario and vehicles, with the catalogue add-on", "*/Satellite/s1",
     ["src/addons/catalog/QoCaRmtMsg.cpp"]),
    ("CoverageDefinition", "coverage definitions", "*/CoverageDefinition/cov",
     ["src/addons/coverage/QoCvRmtMsg.cpp"]),
    ("FigureOfMerit", "figures of merit", "*/CoverageDefinition/cov/FigureOfMerit/fom",
     ["src/addons/coverage/fom/QoFmRmtMsg.cpp"]),
    ("Chain", "chains and constellations", "*/Chain/ch", ["src/addons/chains/QoChRmtMsg.cpp"]),
    ("Radio", "transmitters and receivers", "*/Satellite/s1/Transmitter/tx",
     ["src/addons/comm/QoCommRmtMsg.cpp"]),
    ("Radar", "radars", None, ["src/addons/radar/QoRdrRmtMsg.cpp"]),
]

# group -> [(word, arguments, reply, errors, example)]; "" where nothing is written yet
WORDS = {
    "Control": [
        ("ACKON", "", "nothing; every later command answers ACK or NACK", "", "ZEPCONTROL / ACKON"),
        ("ACKOFF", "", "nothing; later commands send no ACK or NACK", "", "ZEPCONTROL / ACKOFF"),
        ("ASYNCON", "", "nothing; replies come as asynchronous packets",
         "\"Async Prosessing Disabled\" when the Ipc settings have AllowAsync Off", "ZEPCONTROL / ASYNCON"),
        ("ASYNCOFF", "", "nothing", "", "ZEPCONTROL / ASYNCOFF"),
        ("VERBOSEON", "", "nothing; each command is echoed to the log", "", "ZEPCONTROL / VERBOSEON"),
        ("VERBOSEOFF", "", "nothing", "", "ZEPCONTROL / VERBOSEOFF"),
        ("ECHOON", "", "nothing", "", "ZEPCONTROL / ECHOON"),
        ("ECHOOFF", "", "nothing", "", "ZEPCONTROL / ECHOOFF"),
        ("ERRORON", "", "nothing; failures are posted", "", "ZEPCONTROL / ERRORON"),
        ("ERROROFF", "", "nothing", "", "ZEPCONTROL / ERROROFF"),
        ("DISCONNECT", "", "the connection is closed", "", "ZEPCONTROL / DISCONNECT"),
        ("TERMINATE", "", "every connection is closed and the interface stops", "", "ZEPCONTROL / TERMINATE"),
        ("PING", "", "the 12 bytes `Pyx is alive` (no header)", "", "ZEPCONTROL / PING"),
        ("QUITPYX", "", "the program ends", "", "ZEPCONTROL / QUITPYX"),
    ],
    "Application": [
        ("GETIPCVERSION", "", "`ZEPv4.0`", "", "GETIPCVERSION /"),
        ("GETCONVERSION", "", "as GETIPCVERSION", "", "GETCONVERSION /"),
        ("SETIPCVERSION", "", "", "", ""),
        ("SETCONVERSION", "", "", "", ""),
        ("CHECKSCENARIO", "", "`1` when a scenario is loaded, else `0`", "", "CHECKSCENARIO /"),
        ("GETDB", "", "", "", ""),
        ("GETDEFAULTDIR", "", "", "", ""),
        ("SETDEFAULTDIR", "", "", "", ""),
        ("GETEPOCH", "", "", "", ""),
        ("ALLACCESS", "", "", "", ""),
        ("GETACCESSES", "", "", "", ""),
        ("CHAINGETACCESSES", "", "", "", ""),
        ("CHAINGETINTERVALS", "", "", "", ""),
        ("CHAINGETSTRANDS", "", "", "", ""),
        ("CHAINALLACCESS", "", "", "", ""),
        ("LOAD", "CLASS FILE (CLASS is `Scenario` or a class path under the scenario, such as `*/Satellite`)",
         "ACK; the object is loaded", "the failure names the file", "LOAD / */Satellite Sat1.sa"),
        ("UNLOAD", "", "", "", ""),
        ("RELOAD", "", "", "", ""),
        ("NEW", "CLASS NAME: `Scenario NAME`, or a class path and a name (`*/Facility F1`, "
         "`*/Satellite/S1/Sensor Sn1`)", "ACK; the object exists",
         "\"Error in Object Class name ...\" for a class path whose parent does not exist",
         "NEW / */Facility Station"),
        ("REMOVEALLACCESS", "", "", "", ""),
        ("ALLINSTANCENAMES", "", "the paths of every object, each behind a blank", "", "ALLINSTANCENAMES /"),
        ("SAVE", "", "", "", ""),
        ("IPCFILE", "", "", "", ""),
        ("ZEPFILE", "", "", "", ""),
        ("DOESOBJEXIST", "PATH", "`1` when the object exists, else `0`", "", "DOESOBJEXIST / */Facility/Station"),
        ("REMOVERPTWINS", "", "", "", ""),
        ("BROWSEROBJECT", "", "", "", ""),
        ("STOPWATCH", "", "", "", ""),
        ("STOPWATCHGET", "", "", "", ""),
        ("ASYNCCONTROL", "", "", "", ""),
    ],
    "Reports": [
        ("REPORT", "MODE \"STYLE\" FILE [PATH...] [\"START\" \"STOP\" STEP]; MODE is EXPORT, EXPORTCOMPLETE, "
         "SAVEAS or DISPLAY (no FILE); the style is quoted; further paths name the other end of an access; "
         "times are quoted dates in the scenario's date unit, the step in seconds",
         "ACK; FILE written (EXPORT: comma-separated)", "NACK when the words cannot be read or the object has no "
         "such style", "REPORT */Satellite/S1 EXPORT \"Access\" access.csv */Facility/Station"),
        ("GRAPH", "MODE \"STYLE\" [FILE] [\"START\" \"STOP\" STEP]; MODE is SAVEAS (PNG for .png, PDF for .pdf, "
         "else BMP) or DISPLAY; one object path", "ACK; the picture written",
         "DISPLAY fails without windows: \"report and graph windows are shown only when the program runs with its windows\"; SAVEAS works without a display",
         "GRAPH */Satellite/S1 SAVEAS \"Fixed Position\" position.png"),
        ("GETREPORT", "\"STYLE\" [PATH...] [\"START\" \"STOP\" STEP]",
         "a count reply, then one reply a report line", "NACK when the style is unknown",
         "GETREPORT */Satellite/S1 \"Fixed Position\""),
    ],
    "Scenario": [(w, "", "", "", "") for w in (
        "GETEPOCH ACCESSGFX ALLACCESS BATCHGRAPHICS RENAME SETGUIUNITS SETREPORTUNITS SHOWUNITS GETTIMEPERIOD "
        "GETANIMTIME ANIMFRAMERATE ANIMATE QUICKSAVE SETEPOCH REMOVEALLACCESS").split()] + [
        ("SETTIMEPERIOD", "\"START\" \"STOP\": quoted dates in the scenario's date unit "
         "(by default `1 Jul 2007 00:00:00.00`)", "ACK; the scenario's period is set", "NACK when a date cannot be read",
         "SETTIMEPERIOD * \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\"")] + [
        (w, "", "", "", "") for w in "SETCENTRALBODY ASYNCLATLONPICK CONVERTDATE MAPATTRIBS".split()] + [
        ("TLEFILELOAD", "FILE [NUMBER] [PROPON STEP] [\"START\" \"STOP\"]: a two-line element file; each set "
         "becomes the satellite `tle-NUMBER` on SGP4", "ACK; the satellites exist",
         "`TLEFILELOAD refused '<args>'` when the words cannot be read; the file is named when it cannot be read",
         "TLEFILELOAD * ${PYX_HOME}/PyxData/Scenarios/Default/Cbers2.tce")] + [
        (w, "", "", "", "") for w in "LABEL SUBOBJUNLOAD PRINT ZOOM MEASURE ASPECTRATIO IMAGE WINDOW2D KELM "
        "RUNTDF PERFORMOD".split()],
    "Vehicle": [(w, "", "", "", "") for w in (
        "POSITION EVENT MARKER PROPAGATE SETCOLOR PRUNE SETPOSITIONECF SETPOSITIONECI SETPOSITIONB1950 "
        "SETPOSITIONSAOECI SETPOSITIONLLA SETPOSITION SETATTITUDETYPE SETATTITUDEDATA SETATTITUDEYPR "
        "SETATTITUDEECIYPR SETATTITUDEEULER ENDIPCATTITUDE ENDZEPATTITUDE CLEARATTITUDEDATA "
        "ROTATIONSBETWEENQUATS WALKER SWATH GETTIMEPERIOD SETCONSTRAINT SETSTATECART SETSTATEEQUI "
        "SETSTATECLASSICAL SETSTATEMSGP4 SETSTATEFILE SETSTATEGREATARC SETGREATARCSTART SUBOBJUNLOAD LABEL "
        "RENAME SETPASSNUMBER CONSTRAINTOFSET ATTITUDEOFFSET LIFETIME SETLIFETIME KELM").split()],
    "Place": [
        ("SETCOLOR", "", "", "", ""),
        ("SETPOSITION", "GEODETIC LAT LON ALT (degrees, degrees, km in the default units)",
         "ACK; the place moves", "`SETPOSITION refused ...` when the words cannot be read",
         "SETPOSITION */Facility/Station GEODETIC 40.0 -105.0 1.6"),
        ("MARKER", "", "", "", ""),
        ("SETCONSTRAINT", "KEYWORD VALUE...: MINELEVATION DEGREES is the elevation mask",
         "ACK; the constraint is set", "\"Invalid value:  MINELEVATION\" for an angle outside -90..90",
         "SETCONSTRAINT */Facility/Station MINELEVATION 5"),
        ("LABEL", "", "", "", ""), ("RENAME", "", "", "", ""), ("SUBOBJUNLOAD", "", "", "", ""),
        ("KELM", "", "", "", "")],
    "AreaTarget": [(w, "", "", "", "") for w in "RENAME SETCOLOR MARKER".split()],
    "Planet": [(w, "", "", "", "") for w in "SUBOBJUNLOAD RENAME".split()],
    "Star": [
        ("ACCESS", "OTHER-PATH", "the access intervals", "NACK when either object is missing",
         "ACCESS */Satellite/S1 */Facility/Station"),
        ("AER", "", "", "", ""), ("ALLACCESS", "", "", "", ""), ("ACCESSGFX", "", "", "", ""),
        ("RENAME", "", "", "", "")],
    "Sensor": [(w, "", "", "", "") for w in (
        "SETCOLOR PROJECTION DEFINE RMASSIGNEDTARGET ADDASSIGNEDTARGET POINTANGLETIME PERSISTENCE POINT "
        "SETCONSTRAINT SWATH RENAME SETRESOLUTION SENSORQUERY").split()],
    "DisplayTimes": [(w, "", "", "", "") for w in (
        "CLEARDSPINTERVALS LOADDSPINTERVALS ADDDSPINTERVALS SHOW SETDSPFLAG GETDSPFLAG ADDDSPACCESSOBJ").split()],
    "CloseApproach": [(w, "", "", "", "") for w in (
        "CLOSEAPPROACH OLDCLOSEAPPROACH SDBSEARCHLOAD SETKAZDATABASE SETFILTERPAD USEFILTER").split()],
    "CoverageDefinition": [
        ("ASSIGNASSET", "ASSET-PATH", "ACK; the object is an asset", "\"ASSIGNASSET: <path> names no object\"",
         "ASSIGNASSET */CoverageDefinition/band */Satellite/S1")] + [
        (w, "", "", "", "") for w in (
            "ACTIVATEASSET DEACTIVATEASSET DEASSIGNASSET AUTORECOMPUTEOFF AUTORECOMPUTEON AUTORECOMPUTE "
            "CLEARACCESSES").split()] + [
        ("COMPUTEACCESSES", "", "ACK; the grid's accesses are computed", "", "COMPUTEACCESSES */CoverageDefinition/band"),
        ("COVGRID", "DEFINITION LATBOUNDS MIN MAX (degrees) | RESOLUTION LATLON DEGREES", "ACK; the grid is set", "",
         "COVGRID */CoverageDefinition/band DEFINITION LATBOUNDS 30 60"),
        ("COVGFX", "", "", "", ""), ("GRIDINSPECTOR", "", "", "", ""), ("RENAME", "", "", "", "")],
    "FigureOfMerit": [(w, "", "", "", "") for w in "FOMDEFINE FOMGFX GRIDINSPECTOR RENAME".split()],
    "Chain": [(w, "", "", "", "") for w in (
        "ADDOBJECT REMOVEOBJECT SETCHAINSGFX SETCONSTRAINT LISTSUBOBJECTS RENAME STATICGRAPHICSON "
        "STATICGRAPHICSOFF ANIMATIONGRAPHICSON LISTOPERATOR SETOPERATOR HIDEALLGRAPHICS RESTOREGRAPHICS").split()],
    "Radio": [
        ("SETCONSTRAINT", "", "", "", ""),
        ("SETXMPROPS", "SOURCE SIMPLE FREQUENCY-GHZ EIRP-DBW DATARATE MODULATION (transmitters)",
         "ACK; the transmitter is set", "NACK naming the word that cannot be read",
         "SETXMPROPS */Satellite/S1/Transmitter/tx SOURCE SIMPLE 8.2 30 1000 QPSK"),
        ("SETXMCOEFF", "", "", "", ""), ("SETXMGAINLOSS", "", "", "", ""),
        ("SETRCPROPS", "SIMPLE G/T-DB/K BANDWIDTH|AUTO POLARIZATION|NONE (receivers)", "ACK; the receiver is set",
         "NACK naming the word that cannot be read", "SETRCPROPS */Facility/Station/Receiver/rx SIMPLE 25 AUTO NONE"),
        ("SETRCOPTIONS", "", "", "", ""), ("SETRCGAINLOSS", "", "", "", ""),
        ("SETCOMMGFX", "", "", "", ""), ("SETANTORIENT", "", "", "", ""), ("SETANTENNA", "", "", "", ""),
        ("RENAME", "", "", "", "")],
    "Radar": [(w, "", "", "", "") for w in (
        "SETCONSTRAINT RENAME SETANTENNA SETANTORIENT SETRDRDEFN SETRDRGAINLOSS SETRDRGFX SETRDROPTIONS "
        "SETRDRSAR SETRDRSEARCHTRACK SETRDRSYSTEM").split()],
}

FRAMING = """\
## Talking to pyx over TCP

A client connects to the port of the `Ipc` settings (or `pyx -p PORT`) on loopback and sends
commands as text, one a line: `COMMAND PATH [ARGUMENTS]`. A line ends with a line feed, a
`;` or a NUL; a line of 1024 bytes or more is refused once and the next one runs.

- **Acknowledgement.** With `Acknowledge On` (or after `ZEPCONTROL / ACKON`) each command
  is answered first by the three bytes `ACK` when it succeeded, or the four bytes `NACK`
  when it failed. Nothing else frames them.
- **Reply.** A command that answers data sends, after its ACK, a header of 40 bytes: the
  command word (at most 31 characters), a blank, the length of the data in decimal, filled
  with blanks to 40 bytes; then exactly that many bytes of data. Example:
  `GETIPCVERSION 7` and 25 blanks, then `ZEPv4.0`.
- **Count reply.** A command that answers many lines (GETREPORT, GETACCESSES) first sends a
  header whose length counts the count text, which ends in a line feed (`GETREPORT 3\\n`
  filled to 40 bytes), then the count text (`3\\n`), then one header and its data for each of
  the lines.
- **Asynchronous packets.** After `ZEPCONTROL / ASYNCON` (when the settings allow it) every
  ACK, NACK and reply comes as a packet with a 42-byte header: `QRV4210`, the name's length
  in two digits, the name in 15 characters, the command's identifier in 6, the packet count,
  the packet's number and the data length in 4 digits each; then the data.
- **Failures.** With `Error On` the reason is posted in the message window and pyx's log;
  over the wire the client sees only the NACK.
"""

STUDY = """\
## A first study

The lines below run as they stand with `pyx --run study` (put them in a file named `study`;
`${OUT}` is taken from the environment and names a folder for the results). They build a
scenario, load a satellite from a two-line element set, put a facility with a 5° elevation
mask under it, export its accesses to CSV, compute coverage of the band 30N-60N, and export
the link budget of an X-band downlink.

```study
NEW / Scenario study
SETTIMEPERIOD * "1 Jul 2007 00:00:00.00" "2 Jul 2007 00:00:00.00"
TLEFILELOAD * ${PYX_HOME}/PyxData/Scenarios/Default/Cbers2.tce
NEW / */Facility Station
SETPOSITION */Facility/Station GEODETIC 40.0 -105.0 1.6
SETCONSTRAINT */Facility/Station MINELEVATION 5
ACCESS */Satellite/tle-28057 */Facility/Station
REPORT */Satellite/tle-28057 EXPORT "Access" ${OUT}/access.csv */Facility/Station
NEW / */CoverageDefinition band
COVGRID */CoverageDefinition/band DEFINITION LATBOUNDS 30 60
COVGRID */CoverageDefinition/band RESOLUTION LATLON 10
ASSIGNASSET */CoverageDefinition/band */Satellite/tle-28057
COMPUTEACCESSES */CoverageDefinition/band
GETREPORT */CoverageDefinition/band "Percent Coverage"
NEW / */Satellite/tle-28057/Transmitter tx
SETXMPROPS */Satellite/tle-28057/Transmitter/tx SOURCE SIMPLE 8.2 30 1000 QPSK
NEW / */Facility/Station/Receiver rx
SETRCPROPS */Facility/Station/Receiver/rx SIMPLE 25 AUTO NONE
ACCESS */Satellite/tle-28057/Transmitter/tx */Facility/Station/Receiver/rx
REPORT */Satellite/tle-28057/Transmitter/tx EXPORT "Link Budget" ${OUT}/link.csv */Facility/Station/Receiver/rx
```

A graph is saved with `GRAPH */Satellite/tle-28057 SAVEAS "Altitude" altitude.png`, with or
without a display (PNG for a name ending in `.png`, PDF for `.pdf`). No command saves a map
picture yet.
"""

def cell(t):
    return (t or "*not described yet*").replace("|", "\\|")

def markdown():
    out = ["# Remote commands", "",
           "Generated by `tools/cmdref/commands.py` from its list of every command word the dispatchers",
           "accept; do not edit by hand. A word no dispatcher knows is answered",
           "\"no command WORD for <class> <path>\".", "", FRAMING, STUDY, "## Command words", ""]
    for g, who, _, _ in GROUPS:
        out += ["### %s" % g, "", "Taken by %s." % who, "",
                "| Word | Arguments | Reply | Errors | Example |", "|---|---|---|---|---|"]
        for w, a, r, e, x in WORDS[g]:
            out.append("| %s | %s | %s | %s | %s |" % (w, cell(a), cell(r), cell(e),
                                                   ("`%s`" % x) if x else cell(x)))
        out.append("")
    return "\n".join(out)

def to_html(md):
    """The reference as a help page: the same text, shown as it stands."""
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Remote commands</title></head>\n"
            "<body>\n<h1>Remote commands</h1>\n<p><a href=\"../index.html\">Contents</a></p>\n"
            "<pre>\n" + html.escape(md) + "</pre></body></html>\n")

def main(argv):
    md = markdown()
    if argv[1:] == ["--markdown"]:
        sys.stdout.write(md)
    elif argv[1:] == ["--html"]:
        sys.stdout.write(to_html(md))
    elif argv[1:] == ["--words"]:
        for g, _, _, _ in GROUPS:
            for w in WORDS[g]:
                print(g, w[0])
    elif len(argv) == 2:
        open(os.path.join(argv[1], "docs/commands.md"), "w").write(md)
        page = os.path.join(argv[1], "data/PyxData/Help/REMOTE/remote.html")
        os.makedirs(os.path.dirname(page), exist_ok=True)
        open(page, "w").write(to_html(md))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0

if __name__ == "__main__":
    sys.exit(main(sys.argv))
