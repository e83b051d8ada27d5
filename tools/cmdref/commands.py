#!/usr/bin/env python3
"""The remote command words of every class and what is known of each; writes the command
reference (docs/commands.md), its help page (data/PyxData/Help/REMOTE/remote.html) and the
usage lines the command port quotes when it refuses a command (src/remote/QoRmtUsage.inc).

Usage: commands.py SOURCE_ROOT                    rewrite the three files under SOURCE_ROOT
       commands.py --markdown | --html | --cpp    print one of them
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
    ("Radio", "transmitters and receivers. A receiver's accesses and link reports (the \"Link Budget\" "
     "style among them) keep the receiver's own constraints: of its parent it takes the line of sight "
     "only, so a station's elevation or az-el mask holds for the receiver once it is set on the "
     "receiver itself (SETCONSTRAINT with MINELEVATION; see docs/models.md)", "*/Satellite/s1/Transmitter/tx",
     ["src/addons/comm/QoCommRmtMsg.cpp"]),
    ("Radar", "radars", None, ["src/addons/radar/QoRdrRmtMsg.cpp"]),
]

# group -> [(word, arguments, reply, errors, example)]; "" where nothing is written yet
WORDS = {
    "Control": [
        ("ACKON", "none; the words of one ZEPCONTROL line are taken in turn, so `ZEPCONTROL / ACKON ERRORON` "
         "sets both", "nothing for the word itself; from the next command on, each command is answered first "
         "by `ACK` (3 bytes) or `NACK` (4 bytes)",
         "\"Connection N: Invalid Command Path 'PATH'\" (code 14006) when the path is not `/`; \"Connection N: "
         "Unrecognized Control WORD\" (14006) for a word of no control", "ZEPCONTROL / ACKON"),
        ("ACKOFF", "none", "nothing; later commands send no ACK or NACK, only their data replies",
         "as ACKON", "ZEPCONTROL / ACKOFF"),
        ("ASYNCON", "none; for socket connections whose settings allow it (the Ipc settings' AllowAsync On); a "
         "command file is never asynchronous", "nothing; from then on every ACK, NACK and reply comes as an "
         "asynchronous packet (see the framing above)",
         "\"Async Prosessing Disabled\" (14010) when AllowAsync is Off or the connection is a command file; the "
         "connection stays synchronous", "ZEPCONTROL / ASYNCON"),
        ("ASYNCOFF", "none", "nothing; replies come without packet headers again", "as ACKON",
         "ZEPCONTROL / ASYNCOFF"),
        ("VERBOSEON", "none", "nothing; each command received (\"Connection N: Received '...'\") and each "
         "reply sent (\"Connection N: Returning '...'\") is written to the message window and the log",
         "as ACKON", "ZEPCONTROL / VERBOSEON"),
        ("VERBOSEOFF", "none", "nothing; commands and replies are no longer logged", "as ACKON",
         "ZEPCONTROL / VERBOSEOFF"),
        ("ECHOON", "none", "nothing; from the next read on, the text of the commands read is sent back to the "
         "client as it came, before their answers", "as ACKON", "ZEPCONTROL / ECHOON"),
        ("ECHOOFF", "none", "nothing; commands are no longer sent back", "as ACKON", "ZEPCONTROL / ECHOOFF"),
        ("ERRORON", "none", "nothing; each failed command is posted with its reason (\"Connection N: ZEP cmd: "
         "'...' failed: <why>; usage: ...\") in the message window and the log", "as ACKON",
         "ZEPCONTROL / ERRORON"),
        ("ERROROFF", "none", "nothing; failures are no longer posted by the connection (a command's own "
         "messages still are)", "as ACKON", "ZEPCONTROL / ERROROFF"),
        ("DISCONNECT", "none; nothing may follow it on the line", "the connection is closed (a command file "
         "stops reading there); the program and other connections go on",
         "\"Connection N: Control DISCONNECT takes nothing after it; 'TEXT' refused\" (14006), and nothing is "
         "closed", "ZEPCONTROL / DISCONNECT"),
        ("TERMINATE", "none; nothing may follow it on the line", "every connection is closed and the command "
         "interface stops listening; the program goes on", "as DISCONNECT", "ZEPCONTROL / TERMINATE"),
        ("PING", "none", "the 12 bytes `Pyx is alive` (no header); with acknowledgements on they are followed by "
         "the ACK", "as ACKON", "ZEPCONTROL / PING"),
        ("QUITPYX", "none; nothing may follow it on the line", "the program ends, as File > Exit does", "as "
         "DISCONNECT", "ZEPCONTROL / QUITPYX"),
    ],
    "Application": [
        ("GETIPCVERSION", "none", "the connection's protocol version, `ZEPv4.0` unless SETIPCVERSION changed it",
         "none: always answers", "GETIPCVERSION /"),
        ("GETCONVERSION", "none", "as GETIPCVERSION", "none: always answers", "GETCONVERSION /"),
        ("SETIPCVERSION", "VERSION: 1.0, 2.0, 3.0 or 4.0 (the digits before and after the point are read)",
         "ACK; the connection speaks that version", "\"SETIPCVERSION: '5.0' is no version; the versions are 1.0, "
         "2.0, 3.0 and 4.0\"; the version stays", "SETIPCVERSION / 4.0"),
        ("SETCONVERSION", "as SETIPCVERSION", "as SETIPCVERSION", "as SETIPCVERSION, naming SETCONVERSION",
         "SETCONVERSION / 4.0"),
        ("CHECKSCENARIO", "none", "`1` when a scenario is loaded, else `0`, and a line feed", "none: always answers",
         "CHECKSCENARIO /"),
        ("GETDB", "none", "the default folder (as GETDEFAULTDIR): the folder files without a folder of their own "
         "are read from and saved to", "NACK when the Application gives no folder", "GETDB /"),
        ("GETDEFAULTDIR", "none", "the default folder, at start the user's data folder (`$XDG_DATA_HOME/pyx/UserData`, "
         "by default `~/.local/share/pyx/UserData`)", "NACK when the Application gives no folder", "GETDEFAULTDIR /"),
        ("SETDEFAULTDIR", "FOLDER: an existing folder; `${NAME}` is replaced by the environment variable",
         "ACK; later loads and saves without a folder use it", "\"SETDEFAULTDIR needs a folder\"; \"FOLDER is not a "
         "folder; the default folder stays OLD\"", "SETDEFAULTDIR / ${OUT}"),
        ("GETEPOCH", "none", "the scenario's epoch, unquoted, as the scenario keeps it (`1 January 1992 00:00:00.0` "
         "for a new scenario); the Application's own without a scenario", "NACK when no epoch is given",
         "GETEPOCH /"),
        ("ALLACCESS", "[ELIMDUPS]: the access between every pair of the scenario's objects that can have one; "
         "with ELIMDUPS each pair once", "a count reply, then one reply an access: the two object paths, the "
         "number of intervals and each interval's start and stop (scenario dates)",
         "NACK for another word; NACK when the accesses cannot be computed or written", "ALLACCESS /"),
        ("GETACCESSES", "none: the accesses computed so far (ACCESS, ALLACCESS)", "a count reply, then one reply an "
         "access, as ALLACCESS", "no scenario or no access answers a count of 0; NACK when an access's interval "
         "ends cannot be written in the connection's date unit", "GETACCESSES /"),
        ("CHAINGETACCESSES", "none: the scenario's chains are computed first", "as GETACCESSES, after the chains "
         "are computed (a count of 0 without chains)", "no scenario or no chain answers a count of 0; NACK as "
         "GETACCESSES",
         "CHAINGETACCESSES /"),
        ("CHAINGETINTERVALS", "none", "as CHAINGETACCESSES, then one reply a chain: the strand's objects, the "
         "chain's path, the number of intervals and each start and stop", "as CHAINGETACCESSES",
         "CHAINGETINTERVALS /"),
        ("CHAINGETSTRANDS", "none", "as CHAINGETINTERVALS, each strand of each chain its own reply",
         "as CHAINGETACCESSES", "CHAINGETSTRANDS /"),
        ("CHAINALLACCESS", "none", "as CHAINGETINTERVALS", "as CHAINGETACCESSES", "CHAINALLACCESS /"),
        ("LOAD", "CLASS FILE: CLASS is `Scenario` or a class path under the scenario (`*/Satellite`, "
         "`*/Satellite/S1/Sensor`); FILE is a file of that class (`${NAME}` replaced from the environment); the "
         "object takes the name the file gives", "ACK; the object is loaded",
         "\"FILE file not accessable\" for a file that cannot be read; \"Error in Object Class name CLASS\"; "
         "\"Scenario NAME Already exists, cannot have multiple Scenarios\"; \"PATH already exists\"; the load's "
         "own failure names the file and line", "LOAD / */Satellite ${PYX_HOME}/PyxData/Scenarios/Default/Cbers2.sa"),
        ("UNLOAD", "OBJECT-PATH: the object and everything below it", "ACK; the object is gone",
         "\"no object PATH to unload\"; the Application itself is refused", "UNLOAD / */Chain/C1"),
        ("RELOAD", "CLASS FILE: CLASS is `Satellite`, `Missile` or `LaunchVehicle` (or its class path); the "
         "object the file names reads its state from the file again", "ACK; the object has the file's state",
         "\"Not enough parameters on the ZEP reload command\"; \"Reload only works for Missile, LaunchVehicle, and "
         "Satellite classes\"; \"Can't access file FILE\"; a file that does not load leaves the object as it was",
         "RELOAD / */Satellite ${PYX_HOME}/PyxData/Scenarios/Default/Cbers2.sa"),
        ("NEW", "CLASS NAME [IGNORE]: `Scenario NAME`, or a class path and a name (`*/Facility F1`, "
         "`*/Satellite/S1/Sensor Sn1`); names hold letters, digits, `-` and `_`, at most 79 bytes (what a scenario file lists); IGNORE makes an existing object "
         "no failure", "ACK; the object exists",
         "\"Not enough parameters on the ZEP New command\"; \"Instance name NAME incorrectly formatted\"; \"Error "
         "in Object Class name ...\" for a class path whose parent does not exist; \"PATH already exists\"",
         "NEW / */Facility Station"),
        ("REMOVEALLACCESS", "none", "ACK; every access of the scenario is removed", "none: always ACK",
         "REMOVEALLACCESS /"),
        ("ALLINSTANCENAMES", "none", "the paths of every object below the Application, each behind a blank, and "
         "a line feed", "none: always answers", "ALLINSTANCENAMES /"),
        ("SAVE", "OBJECT-PATH [FOLDER]: saves the object's file (a scenario with its objects) in FOLDER, else "
         "in the default folder", "ACK; the file is written (every file written beside the old one and renamed over it "
         "once on disk)", "\"No Save Object found\"; \"no object PATH to "
         "save\"; the failure names the file and the reason (the old file is kept), a folder past the system's "
         "limits names the limit, and a scenario names each of its objects it could not save",
         "SAVE / */Facility/Canberra ${OUT}"),
        ("IPCFILE", "FILE: a command file, run as a connection of its own (replies go to FILE.out)",
         "ACK; the file's commands are run", "\"Can't read file FILE\"; \"No connection slots left for FILE: N of M in "
         "use (Ipc MaxConnections)\" while the other connections, an earlier IPCFILE among them, hold every slot",
         "IPCFILE / ${OUT}/more"),
        ("ZEPFILE", "as IPCFILE", "as IPCFILE", "as IPCFILE", "ZEPFILE / ${OUT}/more"),
        ("DOESOBJEXIST", "PATH", "`1` when the object exists, else `0`", "none: always answers",
         "DOESOBJEXIST / */Facility/Canberra"),
        ("REMOVERPTWINS", "OBJECT-PATH: closes the object's report and graph windows", "ACK",
         "\"no object PATH\"", "REMOVERPTWINS / */Satellite/Cbers2"),
        ("BROWSEROBJECT", "SHOWOBJ|HIDEOBJ OBJECT-PATH: shows or hides the object in the object browser | "
         "SHOWINLOAD|HIDEINLOAD OBJECT-PATH: shows or hides the browser while objects load", "ACK",
         "\"no object PATH\"; \"BROWSEROBJECT: WORD is no browser word (SHOWOBJ, HIDEOBJ, SHOWINLOAD or "
         "HIDEINLOAD)\"", "BROWSEROBJECT / HIDEOBJ */Facility/Canberra"),
        ("STOPWATCH", "START|RESET: the connection's stopwatch (wall-clock seconds)", "ACK",
         "\"STOPWATCH: 'WORD' is no stopwatch word (START or RESET)\"", "STOPWATCH / START"),
        ("STOPWATCHGET", "SPLIT|STOP [HMS]: SPLIT answers the seconds since the last split and since START; STOP "
         "stops it and answers the seconds it ran; HMS writes hours:minutes:seconds",
         "`0.250000, 1.500000` for SPLIT, `1.500000` for STOP (or `00:00:01.5000`)",
         "\"STOPWATCHGET: 'WORD' is no stopwatch reading (SPLIT or STOP, then HMS for hours:minutes:seconds)\"",
         "STOPWATCHGET / SPLIT"),
        ("ASYNCCONTROL", "PROVIDE ALL|PRESENCE|STATE...: asks for notices of new, unloaded and renamed objects "
         "(PRESENCE), of states (STATE) or both (ALL) | CANCEL IDENTIFIER | CLEAR; on an asynchronous connection "
         "(after ZEPCONTROL / ASYNCON)", "ACK; the notices come as asynchronous packets",
         "\"ASYNCCONTROL needs an asynchronous connection: send ZEPCONTROL / ASYNCON first\"; \"ASYNCCONTROL PROVIDE: "
         "WORD is no kind (ALL, PRESENCE or STATE)\"; \"ASYNCCONTROL CANCEL needs the identifier of the request to "
         "cancel\"; \"ASYNCCONTROL: 'WORD' is no asynchronous-control word (PROVIDE, CLEAR or CANCEL)\"",
         "ASYNCCONTROL / PROVIDE ALL"),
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
         "(by default `1 Jul 2007 00:00:00.00`)", "ACK; the scenario's period is set (the animation period is "
         "set apart, with ANIMATE SETVALUES)", "\"SETTIMEPERIOD: 'nan' is no date; dates are written ...\", "
         "with an example in the connection's date unit",
         "SETTIMEPERIOD * \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\"")] + [
        (w, "", "", "", "") for w in "SETCENTRALBODY ASYNCLATLONPICK CONVERTDATE MAPATTRIBS".split()] + [
        ("TLEFILELOAD", "FILE [NUMBER | PROPON STEP \"START\" \"STOP\" | PROPOFF] [PROPON ... | PROPOFF | CNON "
         "NAME | CNOFF | VEHICLE-PATH] [CNON NAME | CNOFF | MERGEON | MERGEOFF] [MERGEON | MERGEOFF]: a two-line "
         "element file; each set becomes the satellite `tle-NUMBER` on SGP4 (the step in seconds); CNON groups the "
         "satellites in a constellation; a vehicle path gives the sets to that vehicle", "ACK; the satellites exist",
         "`TLEFILELOAD refused '<args>': <why>`, such as a PROPON without its step and dates, or no element set "
         "read from the file",
         "TLEFILELOAD * ${PYX_HOME}/PyxData/Scenarios/Default/Cbers2.tce")] + [
        (w, "", "", "", "") for w in "LABEL SUBOBJUNLOAD PRINT ZOOM MEASURE ASPECTRATIO IMAGE WINDOW2D SAVEMAP "
        "KELM RUNTDF PERFORMOD".split()],
    "Vehicle": [(w, "", "", "", "") for w in (
        "POSITION EVENT MARKER PROPAGATE SETCOLOR PRUNE SETPOSITIONECF SETPOSITIONECI SETPOSITIONB1950 "
        "SETPOSITIONSAOECI SETPOSITIONLLA SETPOSITION SETATTITUDETYPE SETATTITUDEDATA SETATTITUDEYPR "
        "SETATTITUDEECIYPR SETATTITUDEEULER ENDIPCATTITUDE ENDZEPATTITUDE CLEARATTITUDEDATA "
        "ROTATIONSBETWEENQUATS WALKER SWATH GETTIMEPERIOD SETCONSTRAINT SETSTATECART SETSTATEEQUI "
        "SETSTATECLASSICAL SETSTATEMSGP4 SETSTATEFILE SETSTATEGREATARC SETGREATARCSTART SUBOBJUNLOAD LABEL "
        "RENAME SETPASSNUMBER CONSTRAINTOFSET ATTITUDEOFFSET LIFETIME SETLIFETIME KELM").split()],
    "Place": [
        ("SETCOLOR", "", "", "", ""),
        ("POSITION", "[\"DATE\"]: without a date, the place's geodetic latitude and longitude (degrees), its altitude "
         "and its body-fixed X Y Z (the connection's distance unit); with a quoted date (the connection's date "
         "unit) also its inertial X Y Z at that date",
         "one line: `LAT LON ALT X Y Z [XI YI ZI]`",
         "NACK, with the cause of the date conversion (\"error 26 in QoUtUnits\"), for a date that cannot be read "
         "or has no closing quote",
         "POSITION */Facility/Station \"1 Jul 2007 12:00:00.00\""),
        ("SETPOSITION", "[GEODETIC|GEOCENTRIC|SPHERICAL|CARTESIAN|CYLINDRICAL] V1 V2 V3: latitude and longitude "
         "in degrees, altitude (radius, coordinates) in the connection's distance unit, metres unless SETUNITS "
         "says otherwise; three values alone are geodetic",
         "ACK; the place moves", "`SETPOSITION refused '<args>': <why>`, such as a latitude outside -90 to 90",
         "SETPOSITION */Facility/Station GEODETIC 40.0 -105.0 1600"),
        ("MARKER", "", "", "", ""),
        ("SETCONSTRAINT", "KEYWORD VALUE...: MINELEVATION DEGREES is the elevation mask",
         "ACK; the constraint is set", "\"Invalid value:  MINELEVATION\" for an angle outside -90..90",
         "SETCONSTRAINT */Facility/Station MINELEVATION 5"),
        ("LABEL", "", "", "", ""), ("RENAME", "", "", "", ""), ("SUBOBJUNLOAD", "", "", "", ""),
        ("KELM", "", "", "", "")],
    "AreaTarget": [
        ("SETBOUNDARY", "PATTERN N LAT1 LON1 ... LATN LONN | N LAT1 LON1 ... | ELLIPSE SEMI-MAJOR SEMI-MINOR BEARING: "
         "the boundary as N points (latitude and longitude in degrees), or an ellipse about the target's position "
         "(the semi-axes in the connection's distance unit, the bearing in degrees)",
         "ACK; the area is rebuilt",
         "\"Missing parameter: ARGS for SetBoundary\" for no words or fewer values than the count says; "
         "\"Invalid value: ARGS for SetBoundary\" for a count below 1, a value that is no number or a semi-axis "
         "not above 0; \"Unrecognized parameter: ARGS for SetBoundary\" for another first word",
         "SETBOUNDARY */AreaTarget/A1 PATTERN 3 40 -105 41 -104 40 -103"),
        ("SETPOSITION", "LAT LON ALT: the target's centre, latitude and longitude in degrees, the altitude in the "
         "connection's distance unit, metres unless SETUNITS says otherwise; an ellipse is rebuilt about it",
         "ACK; the area moves",
         "\"Missing parameter: ARGS for SetPosition\" for fewer than three values or one that is no number; "
         "\"Invalid value: ARGS for SetPosition\" for a latitude outside -90 to 90, a longitude outside -360 to "
         "360 or an altitude outside -1 km to 10 million km",
         "SETPOSITION */AreaTarget/A1 40.0 -105.0 1600"),
        ("SETCONSTRAINT", "KEYWORD VALUE...: MINELEVATION|MAXELEVATION DEGREES, LINEOFSIGHT ON|OFF; "
         "MINDURATION|MAXDURATION, LOCALTIME, LOCALAPPARENT, INTERVALS (time)",
         "ACK; the constraint is set",
         "\"Invalid value: KEYWORD for SETCONSTRAINT\" after the reason, such as \"ElevationAngle refused '500': "
         "it takes ON, OFF or a value from -90 to 90 degrees\"; \"Unrecognized parameter: KEYWORD for "
         "SETCONSTRAINT\" for a word of no constraint (GMT, LIGHTING); \"Error Processing: KEYWORD for "
         "SETCONSTRAINT\" for a constraint area targets do not have (MAXRANGE)",
         "SETCONSTRAINT */AreaTarget/A1 MINELEVATION 5"),
        ("LABEL", "", "", "", "")] + [(w, "", "", "", "") for w in "RENAME SETCOLOR MARKER".split()],
    "Planet": [("LABEL", "", "", "", "")] + [(w, "", "", "", "") for w in "SUBOBJUNLOAD RENAME".split()] + [
        ("SETCONSTRAINT", "LINEOFSIGHT ON|OFF: the one constraint planets and stars have",
         "ACK; the constraint is set",
         "\"Unrecognized parameter: WORD for SETCONSTRAINT\" for a word of no constraint; \"Error Processing: "
         "WORD for SETCONSTRAINT\" for a constraint planets do not have (MINELEVATION) or a value other than ON "
         "or OFF", "SETCONSTRAINT */Planet/Moon LINEOFSIGHT ON")],
    "Star": [
        ("ACCESS", "OTHER-PATH [LINE HIGHLIGHT INTERVALS]: the access to the other object; the three on/off "
         "words (YES|TRUE|ON or NO|FALSE|OFF) set its line, highlight and interval displays",
         "the access intervals", "\"no object PATH to compute access to\"; \"ACCESS refused 'WORD': the line word "
         "is ON, YES or TRUE, or OFF, NO or FALSE\" (likewise highlight, intervals); NACK with one or two words "
         "after the path", "ACCESS */Satellite/S1 */Facility/Station"),
        ("AER", "", "", "", ""), ("ALLACCESS", "", "", "", ""), ("ACCESSGFX", "", "", "", ""),
        ("LABEL", "", "", "", ""), ("RENAME", "", "", "", ""),
        ("SETCONSTRAINT", "LINEOFSIGHT ON|OFF: the one constraint planets and stars have",
         "ACK; the constraint is set",
         "\"Unrecognized parameter: WORD for SETCONSTRAINT\" for a word of no constraint; \"Error Processing: "
         "WORD for SETCONSTRAINT\" for a constraint stars do not have (MINELEVATION) or a value other than ON "
         "or OFF", "SETCONSTRAINT */Star/Vega LINEOFSIGHT OFF")],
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
        ("COVGRID", "DEFINITION LATBOUNDS MIN MAX (degrees) | RESOLUTION LATLON DEGREES", "ACK; the grid is set",
         "NACK with the reason in the log: \"COVGRID: MIN is missing\", \"COVGRID: MIN 'x' is no number\", \"COVGRID: "
         "MIN 95 lies outside -90 to 90 degrees\", a grid too large; the grid is kept",
         "COVGRID */CoverageDefinition/band DEFINITION LATBOUNDS 30 60"),
        ("COVGFX", "", "", "", ""), ("GRIDINSPECTOR", "", "", "", ""), ("RENAME", "", "", "", "")],
    "FigureOfMerit": [(w, "", "", "", "") for w in "FOMDEFINE FOMGFX GRIDINSPECTOR RENAME".split()],
    "Chain": [(w, "", "", "", "") for w in (
        "ADDOBJECT REMOVEOBJECT SETCHAINSGFX SETCONSTRAINT LISTSUBOBJECTS RENAME STATICGRAPHICSON "
        "STATICGRAPHICSOFF ANIMATIONGRAPHICSON ANIMATIONGRAPHICSOFF MINANGLEBETWEENOFF MINANGLEBETWEENON "
        "SETMINANGLEBETWEEN MAXANGLEBETWEENOFF MAXANGLEBETWEENON SETMAXANGLEBETWEEN LISTOPERATOR SETOPERATOR "
        "HIDEALLGRAPHICS RESTOREGRAPHICS").split()],
    "Radio": [
        ("SETCONSTRAINT", "", "", "", ""),
        ("SETXMPROPS", "(transmitters) SOURCE SIMPLE FREQUENCY EIRP DATARATE MODULATION | SOURCE MEDIUM FREQUENCY "
         "GAIN POWER DATARATE MODULATION | SOURCE COMPLEX FREQUENCY POWER DATARATE MODULATION | RETRANS SIMPLE "
         "SAT-FLUX SAT-EIRP | RETRANS MEDIUM SAT-FLUX GAIN SAT-POWER | RETRANS COMPLEX SAT-FLUX SAT-POWER: the "
         "frequency in the scenario's frequency unit (GHz unless set otherwise, at most 1e11 Hz), EIRP and power in "
         "its power unit (dBW; -300 to 300 dBW), gain in dB (-300 to 300), the saturated flux density in dBW/m^2 "
         "(-1000 to 1000), the data rate in "
         "kbit/s (above 0), the modulation a name of the modulation table such as BPSK, QPSK, FSK, MSK or 8PSK. "
         "SIMPLE and MEDIUM drop a complex model's antenna; COMPLEX gives the transmitter a default antenna",
         "ACK; the transmitter is set",
         "NACK for a missing word, a first word other than SOURCE or RETRANS, a model other than SIMPLE, MEDIUM or "
         "COMPLEX or an unknown modulation; a value outside its range is refused by name (\"SETXMPROPS frequency "
         "2e+11 is refused: it must be above 0 and at most 1e+11 Hz\"); nothing changes",
         "SETXMPROPS */Satellite/S1/Transmitter/tx SOURCE COMPLEX 8.2 10 1000 QPSK"),
        ("SETXMCOEFF", "", "", "", ""), ("SETXMGAINLOSS", "", "", "", ""),
        ("SETRCPROPS", "(receivers) SIMPLE G/T BANDWIDTH POLARIZATION | MEDIUM GAIN NOISE-FIGURE BANDWIDTH "
         "POLARIZATION | COMPLEX NOISE-FIGURE BANDWIDTH POLARIZATION: G/T in dB/K (-300 to 300), gain in dB "
         "(-300 to 300) and noise figure in dB (0 to 100), as written; a bandwidth that starts with a digit is fixed, in Hz (above 0), any other word (AUTO) scales it "
         "to the signal; the polarization NONE, LINEAR, RIGHTHAND or LEFTHAND (another word is NONE). SIMPLE and "
         "MEDIUM drop a complex model's antenna; COMPLEX gives the receiver a default antenna",
         "ACK; the receiver is set", "NACK for fewer than four words (five for MEDIUM) or another model word; a "
         "bandwidth of 0 or less is refused by name; nothing changes",
         "SETRCPROPS */Facility/Station/Receiver/rx SIMPLE 25 AUTO NONE"),
        ("SETRCOPTIONS", "", "", "", ""), ("SETRCGAINLOSS", "", "", "", ""),
        ("SETCOMMGFX", "", "", "", ""), ("SETANTORIENT", "", "", "", ""), ("SETANTENNA", "", "", "", ""),
        ("RENAME", "", "", "", "")],
    "Radar": [(w, "", "", "", "") for w in (
        "SETCONSTRAINT RENAME SETANTENNA SETANTORIENT SETRDRDEFN SETRDRGAINLOSS SETRDRGFX SETRDROPTIONS "
        "SETRDRSAR SETRDRSEARCHTRACK SETRDRSYSTEM").split()],
}

# What is known of the words the lists above leave blank: group -> word -> (arguments, reply,
# errors, example). Dates are quoted and in the connection's date unit (SETUNITS), durations in
# its time unit, distances in its distance unit, angles in degrees.
MORE = {
    "Scenario": {
        "GETEPOCH": ("none", "the epoch in the connection's date unit, unquoted (`1 Jul 2007 00:00:00.000`)",
                     "NACK when the epoch cannot be written in the date unit", "GETEPOCH *"),
        "SETEPOCH": ("\"DATE\"", "ACK; the scenario epoch is set", "\"SETEPOCH: ... is no date; dates are written ...\"",
                     "SETEPOCH * \"1 Jul 2007 00:00:00.00\""),
        "GETTIMEPERIOD": ("none", "\"START\", \"STOP\" in the connection's date unit",
                          "NACK when a date cannot be written in the date unit", "GETTIMEPERIOD *"),
        "GETANIMTIME": ("none", "the animation time, quoted, in the connection's date unit",
                        "NACK when the time cannot be written in the date unit", "GETANIMTIME *"),
        "ANIMFRAMERATE": ("none", "the frame rate the clock achieves, frames a second, with one decimal",
                          "none: always ACK", "ANIMFRAMERATE *"),
        "ANIMATE": ("WORD [VALUES]: START [FORWARD|REVERSE|NORMAL|REALTIME|XREALTIME|END|LOOP] [END|LOOP], PAUSE, "
                    "RESET, STEP [FORWARD|REVERSE], FASTER, SLOWER, SETMODE HIGHSPEED|NORMAL, SETTIME \"DATE\", "
                    "SETVALUES \"START\" STEP REFRESH [\"STOP\"] (the animation period: start, time step and refresh "
                    "in the time unit, stop), TIMESTEP|REALTIMEOFFSET INCREASE|DECREASE|DURATION, XREALTIMEMULTIPLIER "
                    "INCREASE|DECREASE|VALUE, FRAMERATE. The animation period is set by SETVALUES, not by SETTIMEPERIOD",
                    "ACK", "NACK when the scenario has no map windows or a word or value cannot be read",
                    "ANIMATE * SETVALUES \"1 Jul 2007 00:00:00.00\" 60 0.1 \"2 Jul 2007 00:00:00.00\""),
        "ACCESSGFX": ("LINE HIGHLIGHT INTERVALS: three on/off words (YES|TRUE|ON or NO|FALSE|OFF) for the lines, "
                      "highlights and interval displays of every access the scenario has, and the scenario's "
                      "defaults for the accesses made later (no access is computed: ALLACCESS makes them)", "ACK",
                      "NACK with fewer than three words; \"ACCESSGFX refused 'WORD': the line word is ON, YES or "
                      "TRUE, or OFF, NO or FALSE\" (likewise highlight, intervals)", "ACCESSGFX * ON ON OFF"),
        "ALLACCESS": ("[ELIMDUPS]: the access between every pair of objects, duplicates dropped with ELIMDUPS",
                      "a count reply, then one reply an access", "NACK for another word", "ALLACCESS *"),
        "REMOVEALLACCESS": ("none", "ACK; every access is removed", "NACK when the accesses cannot be removed",
                            "REMOVEALLACCESS *"),
        "QUICKSAVE": ("[FOLDER]: the scenario and its objects are saved", "ACK", "the failure names the file",
                      "QUICKSAVE *"),
        "SETCENTRALBODY": ("BODY: the scenario's central body, such as Earth or Moon", "ACK", "\"SETCENTRALBODY: "
                           "Vulcan is no central body; the bodies are ...\" for a body that is not known",
                           "SETCENTRALBODY * Earth"),
        "BATCHGRAPHICS": ("ON|OFF: ON holds back redrawing and the browser's new entries until OFF, which draws "
                          "once", "ACK", "NACK for another word or none, or when the drawing at OFF fails",
                          "BATCHGRAPHICS * ON"),
        "RENAME": ("NEW-NAME (every object: at most 79 bytes, what a scenario file lists)",
                   "ACK; the object has the new name",
                   "NACK for a name that is not valid; \"RENAME PATH refused: the new name has N bytes; object "
                   "names hold at most 79\"", "RENAME * study2"),
        "SETGUIUNITS": ("DIMENSION UNIT: the unit the windows show, such as DISTANCE KM or ANGLE DEG", "ACK",
                        "\"PARSEC is no unit of DISTANCE; its units are ...\"", "SETGUIUNITS * DISTANCE KM"),
        "SETREPORTUNITS": ("DIMENSION UNIT: the unit reports are written in", "ACK", "as SETGUIUNITS",
                           "SETREPORTUNITS * DISTANCE M"),
        "SHOWUNITS": ("GUI|REPORT|CONNECT: the units the windows show, reports are written in, or the "
                      "connection reads and writes", "the dimensions and their units, one a line (`Distance   M; `)",
                      "\"SHOWUNITS: 'WORD' is none of GUI, REPORT and CONNECT\"; without a word: ACK and no "
                      "reply", "SHOWUNITS * REPORT"),
        "CONVERTDATE": ("FROM-FORMAT TO-FORMAT \"DATE\": the formats EPOCHSEC, EPOCHMIN, EPOCHHR, EPOCHDAY, GREGLCL, "
                        "GREGUTC, ZULU, GMT, JULLCL, JULUTC, YYDDD, JUL4, JULDATE, YYYYDDD, JDATEOFF, MISELAP, YYYYMMDD",
                        "the converted date", "\"'FROB' is no date format; the formats are ...\"",
                        "CONVERTDATE * GREGUTC EPOCHSEC \"1 Jul 2007 00:00:00.00\""),
        "LABEL": ("ON|OFF|TOGGLE: the labels of every object", "ACK", "\"Unrecognized parameter\"", "LABEL * ON"),
        "SUBOBJUNLOAD": ("none", "ACK; the objects below the scenario, except accesses, are unloaded", "none: always ACK",
                         "SUBOBJUNLOAD *"),
        "PRINT": ("[MAP-NUMBER]: prints the map window", "ACK", "\"PRINT refused ...: not a map number\"",
                  "PRINT * 1"),
        "ZOOM": ("IN|OUT [MAP-NUMBER] | REGION MIN-LAT MIN-LON MAX-LAT MAX-LON [MAP-NUMBER] (degrees)", "ACK",
                 "NACK without a map window or for a region whose minimum is not below its maximum",
                 "ZOOM * REGION 30 -20 60 40 1"),
        "MEASURE": ("DISTANCE [MAP-NUMBER]", "ACK", "\"MEASURE refused ...: the only measurement is DISTANCE\"",
                    "MEASURE * DISTANCE"),
        "ASPECTRATIO": ("[MAP-NUMBER]", "ACK", "\"ASPECTRATIO refused ...: not a map number\"", "ASPECTRATIO * 1"),
        "IMAGE": ("FILE SHOW|HIDE|TOGGLE [MIN-LAT MAX-LAT MIN-LON MAX-LON] [MAP-NUMBER]: a picture on the map",
                  "ACK", "the failure names the file", "IMAGE * cloud.png SHOW"),
        "WINDOW2D": ("[MAP-NUMBER] WORD [VALUES]: the map window's place and size", "ACK",
                     "NACK without a map window", "WINDOW2D * 1 SIZE 800 500"),
        "SAVEMAP": ("[MAP-NUMBER] FILE [WIDTH HEIGHT]: the map window of that number, else the scenario's first "
                    "map (with or without windows), saved as its window draws it (layers, tracks, markers, "
                    "labels): PNG for a name ending in `.png`, a one-page PDF for `.pdf`; at WIDTH x HEIGHT "
                    "pixels (16 to 8192) when given, else at the window's size (its saved layout's without "
                    "windows); the window itself keeps its size; `${NAME}` is replaced from the environment; "
                    "a quoted name may hold blanks", "ACK; FILE written",
                    "\"SAVEMAP <args>: <why>; usage: ...\" for another extension, a width without a height, a "
                    "size out of range, a map number no open window has, or a scenario without a map; a file "
                    "that cannot be written names the file and why, and none is left behind",
                    "SAVEMAP * ${OUT}/map.png 1200 600"),
        "MAPATTRIBS": ("DISPLAY IMGEXTS|IMGFNAMES|TERREGS ON|OFF | SCENTIME DISP|BACK ON|OFF [COLOUR] | SCENTIME XY X "
                       "Y: the map window's image extents, image names and terrain regions, and the scenario time "
                       "shown on it (its text, its background, its place in pixels)", "ACK",
                       "NACK without a map window or for a word it does not take; the reason goes to the log "
                       "(\"MAPATTRIBS: SCENTIME takes DISP, BACK or XY, not FOO\")",
                       "MAPATTRIBS * SCENTIME DISP ON"),
    },
    "Vehicle": {
        "POSITION": ("[\"DATE\"]: the state at the date (the animation time without one)",
                     "the date, the position (distance unit) and velocity", "\"'junk' is no date; dates are written ...\"",
                     "POSITION */Satellite/S1 \"1 Jul 2007 12:00:00.00\""),
        "PROPAGATE": ("\"START\" \"STOP\": propagates over a new interval", "ACK", "NACK when a date cannot be read",
                      "PROPAGATE */Satellite/S1 \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\""),
        "SETSTATECLASSICAL": ("PROPAGATOR \"START\" \"STOP\" STEP SYSTEM \"EPOCH\" A E I W RAAN M [\"COORD-EPOCH\"]: the "
                              "propagator TwoBody, J2Perturbation, J4Perturbation or VORL, the period, the step in "
                              "seconds, the coordinate system (J2000, ...), the elements' epoch, the semi-major axis "
                              "in the distance unit, the eccentricity, inclination, argument of periapsis, right "
                              "ascension of the node and mean anomaly in degrees", "ACK; the vehicle is propagated", "\"Invalid Propagator entered: "
                              "...\", \"Invalid Eccentricity Value entered: ...\" and the like, naming the value", "SETSTATECLASSICAL */Satellite/S1 J2Perturbation \"1 Jul 2007 "
                              "00:00:00.00\" \"2 Jul 2007 00:00:00.00\" 60 J2000 \"1 Jul 2007 00:00:00.00\" 7000000 "
                              "0.001 98 0 0 0"),
        "SETSTATECART": ("PROPAGATOR \"START\" \"STOP\" STEP SYSTEM \"EPOCH\" X Y Z VX VY VZ: as SETSTATECLASSICAL "
                         "with the position in the distance unit and the velocity in that unit a second, each within "
                         "-1e20 to 1e20", "ACK; the vehicle is propagated",
                         "as SETSTATECLASSICAL: \"Invalid X Value entered: ...\" and the like, \"Error in Cartesian "
                         "values entered. Check the values and the Units.\" for a state that is no orbit",
                         "SETSTATECART */Satellite/Sat2 TwoBody \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\" 60 J2000 \"1 Jul 2007 00:00:00.00\" "
                         "7000000 0 0 0 5000 5500"),
        "SETSTATEEQUI": ("PROPAGATOR \"START\" \"STOP\" STEP SYSTEM \"EPOCH\" A H K P Q MEAN-LONGITUDE "
                         "POSIGRADE|RETROGRADE: as SETSTATECLASSICAL with the semi-major axis in the distance unit, h, "
                         "k, p and q from -1 to 1 and the mean longitude in degrees", "ACK; the vehicle is propagated",
                         "as SETSTATECLASSICAL: \"Invalid h Value entered: ...\", \"Invalid Direction Value entered: "
                         "...\" and the like",
                         "SETSTATEEQUI */Satellite/Sat2 TwoBody \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\" 60 J2000 \"1 Jul 2007 00:00:00.00\" "
                         "7000000 0 0.001 0.5 0 30 POSIGRADE"),
        "SETSTATEMSGP4": ("\"START\" \"STOP\" STEP NUMBER EPOCH MEAN-MOTION E I ARG-PERIGEE RAAN M NDOT NDDOT BSTAR: "
                          "an SGP4 mean element set; the step in seconds, the epoch as YYDDD.ddd (1 to 99366), the "
                          "mean motion in revolutions a day (0 to 17), the angles in degrees (0 to 360, the "
                          "inclination 0 to 180), the derivatives and B* from -1 to 1",
                          "ACK; the vehicle is propagated on SGP4", "\"Missing parameters.\"; \"Mean motion contains "
                          "invalid characters: ...\"; \"Invalid Inclination entered: ...\" and the like, naming the "
                          "value; \"Orbit Start time is greater than Stop time.\"",
                          "SETSTATEMSGP4 */Satellite/Sat2 \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\" 60 28057 07182.5 14.35 0.0011 98.5 90 180 "
                          "270 0.0000001 0 0.0001"),
        "SETSTATEFILE": ("FILE: an ephemeris file in the program's own text form (`.e`: the version line, BEGIN "
                         "Ephemeris, NumberOfEphemerisPoints, ScenarioEpoch, a point format such as "
                         "EphemerisEcfTimePosVel with one line a point, END Ephemeris), read as the path of a "
                         "satellite, missile or launch vehicle. SAVE writes such a file beside a vehicle fed by "
                         "SETPOSITION. A name without a folder is looked for in the folder the command runs in, "
                         "then in the default folder (GETDEFAULTDIR); `${NAME}` is replaced from the environment",
                         "ACK; the path holds the file's points, its time period theirs",
                         "\"Filename has not been entered.\"; \"SetStateFile requires a Satellite.\" on an aircraft, "
                         "ship or ground vehicle; \"Error Setting or Generating vehicle path.\" followed by the file "
                         "and the reason: \"No ephemeris file NAME: looked for in FOLDER and in the default folder "
                         "FOLDER\", \"FILE cannot be read (no such file, or no permission)\", \"FILE is no file (a "
                         "folder or a device)\", \"FILE does not start with the version line (such as pyx.v.4.0)\", "
                         "\"FILE holds no ephemeris points (...)\"; the vehicle keeps its path",
                         "SETSTATEFILE */Satellite/Track ${PYX_HOME}/PyxData/Examples/Track.e"),
        "SETSTATEGREATARC": ("FILE: a great-arc route file for an aircraft, ship or ground vehicle: the version "
                             "line, TimeOfFirstWaypoint DATE (else the scenario epoch), NumberOfWaypoints N, BEGIN "
                             "Waypoints, N lines of latitude and longitude (degrees), altitude (metres), speed (m/s) "
                             "and an optional acceleration (m/s\u00b2), END Waypoints, END GreatArc; `#` starts a "
                             "comment line. The name is looked for as for SETSTATEFILE",
                             "ACK; the vehicle flies the route from its first waypoint at the start time",
                             "\"Filename has not been entered.\"; \"SetStateGreatArc requires a Great Arc vehicle.\" "
                             "on a satellite, missile or launch vehicle; \"Error Setting or Generating vehicle path.\" "
                             "followed by the file and the reason, as for SETSTATEFILE, or \"FILE holds N waypoints; "
                             "a route needs at least two ...\"; the vehicle keeps its path",
                             "SETSTATEGREATARC */Aircraft/A1 ${PYX_HOME}/PyxData/Examples/Route.gta"),
        "SETCONSTRAINT": ("KEYWORD VALUE...: MINELEVATION, MAXELEVATION, MINRANGE, MAXRANGE, MINALTITUDE, ... "
                          "with a value, ON or OFF", "ACK; the constraint is set", "the refused value and the range "
                          "the constraint takes", "SETCONSTRAINT */Satellite/S1 MAXRANGE 3000"),
        "GETTIMEPERIOD": ("none", "\"START\", \"STOP\" of the vehicle, in the connection's date unit",
                          "NACK for a vehicle that has no time period (aircraft, ships and ground vehicles answer "
                          "none)", "GETTIMEPERIOD */Satellite/S1"),
        "WALKER": ("PLANES SATS-PER-PLANE SPACING RAAN-SPREAD YES|NO [NAME]: copies of the satellite in PLANES "
                   "planes (0 to 999) of SATS-PER-PLANE each (0 to 999), the inter-plane spacing 0 to 998, the "
                   "spread of the nodes in degrees (0 to 360); NAME puts the copies in that constellation",
                   "ACK; the satellites exist", "NACK for a value outside those, a word other than YES or NO, or "
                   "when no satellite was made", "WALKER */Satellite/S1 6 4 1 360 YES walk"),
        "SETCOLOR": ("COLOUR [LABEL|MARKER|GROUNDTRACK|SWATH]", "ACK", "\"nocolour is no colour\"",
                     "SETCOLOR */Satellite/S1 red"),
        "MARKER": ("POINT|PLUS|STAR|CIRCLE|X|SQUARE|CUSTOM FILE", "ACK", "\"HEXAGON is no marker style\"",
                   "MARKER */Satellite/S1 STAR"),
        "LABEL": ("ON|OFF|TOGGLE", "ACK", "\"Unrecognized parameter\"", "LABEL */Satellite/S1 ON"),
        "RENAME": ("NEW-NAME", "ACK", "NACK for a name that is not valid", "RENAME */Satellite/S1 S2"),
        "SWATH": ("[HALF-ANGLE [EDGE|FILLED]]: the ground swath of the half angle in degrees (0 to 180), drawn as "
                  "its edges or filled; without words the swath is shown as it is", "ACK; the swath is shown",
                  "NACK for a half angle that is no number or lies outside 0 to 180; nothing changes",
                  "SWATH */Satellite/S1 15 EDGE"),
        "SETPASSNUMBER": ("N: the first pass number", "ACK", "\"SETPASSNUMBER refused ...\"",
                          "SETPASSNUMBER */Satellite/S1 1"),
    },
    "Sensor": {
        "DEFINE": ("TYPE VALUES: SIMPLECONE HALF-ANGLE | CONICAL INNER OUTER MIN-CLOCK MAX-CLOCK | RECTANGULAR "
                   "VERTICAL-HALF HORIZONTAL-HALF | HALFPOWER FREQUENCY-GHZ DIAMETER | SAR MIN-EL MAX-EL FORWARD AFT "
                   "ALTITUDE | CUSTOM FILE (angles in degrees, lengths in the distance unit)",
                   "ACK; the sensor has the new pattern", "\"Invalid simple cone sensor parameters\" and what the "
                   "type takes; the old pattern is kept", "DEFINE */Satellite/S1/Sensor/Cone SIMPLECONE 15"),
        "POINT": ("METHOD VALUES: FIXED, TARGETED, SPINNING ...", "ACK; the sensor points so", "NACK naming the value",
                  "POINT */Satellite/S1/Sensor/Cone FIXED AZEL 0 90"),
        "SETCONSTRAINT": ("KEYWORD VALUE...: a sensor's access constraints. Basic: MINRANGE|MAXRANGE (distance "
                          "unit, 0 to 2e13 m), MINELEVATION|MAXELEVATION and MINAZIMUTH|MAXAZIMUTH (degrees), "
                          "MINALTITUDE|MAXALTITUDE, MINRANGERATE|MAXRANGERATE, MINAZIMUTHRATE|MAXAZIMUTHRATE, "
                          "MINELEVATIONRATE|MAXELEVATIONRATE, MINANGULARRATE|MAXANGULARRATE, "
                          "MINPROPDELAY|MAXPROPDELAY (seconds), LINEOFSIGHT|FIELDOFVIEW|AZELMASK ON|OFF; sun: "
                          "MINSUNELEVATION|MAXSUNELEVATION, MINLUNARELEVATION|MAXLUNARELEVATION, "
                          "MINSUNGRDELEV|MAXSUNGRDELEV, SOLAREXCLUSION|LUNAREXCLUSION (degrees), SLOBSTRUCTION ON|OFF, "
                          "LIGHTING; time: MINDURATION|MAXDURATION, LOCALTIME|GMT|LOCALAPPARENT, INTERVALS; "
                          "resolution: MINGROUNDSAMPLE|MAXGROUNDSAMPLE, MINIMAGEQUALITY|MAXIMAGEQUALITY; advanced: "
                          "MINGRAZINGALT|MAXGRAZINGALT, MINGRAZINGANGLE|MAXGRAZINGANGLE, MINGROUNDELEV|MAXGROUNDELEV, "
                          "MINBETAANGLE|MAXBETAANGLE, MINLATITUDE|MAXLATITUDE, BACKGROUND, GROUNDTRACK, EXCLUSIONZONE; "
                          "target: MINCROSSRANGE|MAXCROSSRANGE, MININTRACKRANGE|MAXINTRACKRANGE, "
                          "MINSQUINTANGLE|MAXSQUINTANGLE. Each takes a value, ON (the limit at its default) or OFF",
                          "ACK; the constraint is set and the sensor's accesses are computed again",
                          "\"NAME refused 'VALUE': it takes ON, OFF or a value from LOW to HIGH UNIT\", \"NAME "
                          "refused 'VALUE': not a number, ON or OFF\"; \"Unrecognized parameter: WORD for "
                          "SETCONSTRAINT\" for another keyword; the constraint keeps its value",
                          "SETCONSTRAINT */Satellite/S1/Sensor/Sn1 MAXRANGE 3000000"),
        "RENAME": ("NEW-NAME", "ACK", "NACK for a name that is not valid", "RENAME */Satellite/S1/Sensor/Cone C2"),
        "SETCOLOR": ("COLOUR", "ACK", "\"nocolour is no colour\"", "SETCOLOR */Satellite/S1/Sensor/Cone green"),
    },
    "CoverageDefinition": {
        "ACTIVATEASSET": ("ASSET-PATH", "ACK; the asset counts again", "NACK when it is no asset",
                          "ACTIVATEASSET */CoverageDefinition/band */Satellite/S1"),
        "DEACTIVATEASSET": ("ASSET-PATH", "ACK; the asset's accesses are kept aside", "NACK when it is no asset",
                            "DEACTIVATEASSET */CoverageDefinition/band */Satellite/S1"),
        "DEASSIGNASSET": ("ASSET-PATH", "ACK; it is no longer an asset", "NACK when it is no asset",
                          "DEASSIGNASSET */CoverageDefinition/band */Satellite/S1"),
        "AUTORECOMPUTEOFF": ("none", "ACK; changes wait for COMPUTEACCESSES", "NACK when the setting cannot be "
                             "changed", "AUTORECOMPUTEOFF */CoverageDefinition/band"),
        "AUTORECOMPUTEON": ("none", "ACK; changes recompute the coverage", "NACK when the setting cannot be "
                            "changed", "AUTORECOMPUTEON */CoverageDefinition/band"),
        "AUTORECOMPUTE": ("ON|TRUE|YES|OFF|FALSE|NO", "ACK", "NACK for another word", "AUTORECOMPUTE */CoverageDefinition/band OFF"),
        "CLEARACCESSES": ("none", "ACK; the computed accesses are cleared", "\"CLEARACCESSES: the accesses could not "
                          "be cleared\"", "CLEARACCESSES */CoverageDefinition/band"),
        "COMPUTEACCESSES": ("none: the accesses of every grid point to the assets", "ACK; the grid's accesses are "
                            "computed", "\"COMPUTEACCESSES: the coverage computation failed\" after the computation's "
                            "reason, such as \"the coverage definition has no grid\" before a COVGRID, or, for a study whose memory "
                            "(estimated from points, assets and days) is more than the computer's, \"the computation "
                            "needs about 33.4 GB (4124000 points, 24 assets, 1 days), more than the 25.8 GB of this "
                            "computer\" before anything is computed", "COMPUTEACCESSES */CoverageDefinition/band"),
        "COVGFX": ("PROGRESS ON [COLOUR]|OFF, ANIMATION ON [COLOUR]|OFF, STATIC REGIONS|POINTS ON [COLOUR]|OFF, "
                   "STATIC FILLPOINTS ON|OFF [MARKER]", "ACK", "NACK naming the word", "COVGFX */CoverageDefinition/band STATIC POINTS ON red"),
        "GRIDINSPECTOR": ("REGION NAME | POINT LAT LON", "the region's or the nearest point's description",
                          "\"Could not find the Region: NAME\", \"Must enter Lat and Lon of the Point.\"",
                          "GRIDINSPECTOR */CoverageDefinition/band POINT 45 10"),
        "RENAME": ("NEW-NAME", "ACK", "NACK for a name that is not valid", "RENAME */CoverageDefinition/band b2"),
    },
    "FigureOfMerit": {
        "FOMDEFINE": ("DEFINITION KIND [OPTIONS] | SATISFACTION SETTING: kinds SIMPLE, NASSET MINIMUM|MAXIMUM|AVERAGE, "
                      "COVERAGETIME PERCENT|TOTAL|PERDAY, REVISITTIME|ACCESSDURATION|RESPONSETIME MINIMUM|MAXIMUM|"
                      "AVERAGE, NUMBEROFACCESSES|NUMBEROFGAPS TOTAL|PERDAY|INSPAN MIN MAX|INSPANPERDAY MIN MAX, "
                      "TIMEAVERAGEGAP, DOP MINIMUM|MAXIMUM|AVERAGE GDOP|PDOP|HDOP|VDOP|TDOP OVERDETERMINED|BEST4; "
                      "settings ON, OFF, GREATERTHAN|ATLEAST|EQUAL|ATMOST|LESSTHAN VALUE",
                      "ACK; the figure of merit is defined", "NACK for a word that is not taken or a missing value",
                      "FOMDEFINE */CoverageDefinition/band/FigureOfMerit/fom DEFINITION COVERAGETIME PERCENT"),
        "FOMGFX": ("STATIC|ANIMATION ON|OFF [...] and a colour", "ACK", "NACK for a missing word",
                   "FOMGFX */CoverageDefinition/band/FigureOfMerit/fom STATIC ON 7"),
        "GRIDINSPECTOR": ("REGION NAME | POINT LAT LON", "the figure of merit's value there", "as the coverage "
                          "definition's", "GRIDINSPECTOR */CoverageDefinition/band/FigureOfMerit/fom POINT 45 10"),
        "RENAME": ("NEW-NAME", "ACK", "NACK for a name that is not valid",
                   "RENAME */CoverageDefinition/band/FigureOfMerit/fom f2"),
    },
}
_SETPOS = ("\"DATE\" V1 V2 V3 V4 V5 V6: one ephemeris point appended to the vehicle's path (a live track); "
           "the date in the connection's date unit, the values blank- or comma-separated: %s")
MORE["Vehicle"].update({
    "SETPOSITION": ("SYSTEM \"DATE\" V1 V2 V3 V4 V5 V6: SYSTEM is ECF, ECI, B1950, SAOECI (position and velocity, "
                    "distances in the connection's distance unit) or LLA (latitude and longitude in degrees, "
                    "altitude, then their rates per second); appends one ephemeris point, the first making the "
                    "path an external ephemeris", "ACK; the path holds one more point",
                    "NACK with fewer than eight items; \"Unrecognized parameter: WORD for SETPOSITION\" for "
                    "another system", "SETPOSITION */Satellite/Sat2 ECF \"1 Jul 2007 00:06:00.00\" 7000000 0 0 0 7500 0"),
    "SETPOSITIONECF": (_SETPOS % "position and velocity in the body-fixed frame, in the distance unit", "ACK",
                       "as SETPOSITION", "SETPOSITIONECF */Satellite/Sat2 \"1 Jul 2007 00:01:00.00\" 7000000 450000 0 0 7500 0"),
    "SETPOSITIONECI": (_SETPOS % "inertial position and velocity, in the distance unit", "ACK", "as SETPOSITION",
                       "SETPOSITIONECI */Satellite/Sat2 \"1 Jul 2007 00:02:00.00\" 7000000 900000 0 0 7500 0"),
    "SETPOSITIONB1950": (_SETPOS % "position and velocity in the B1950 frame, in the distance unit", "ACK",
                         "as SETPOSITION", "SETPOSITIONB1950 */Satellite/Sat2 \"1 Jul 2007 00:03:00.00\" 7000000 0 0 0 7500 0"),
    "SETPOSITIONSAOECI": (_SETPOS % "position and velocity in the SAO inertial frame, in the distance unit", "ACK",
                          "as SETPOSITION",
                          "SETPOSITIONSAOECI */Satellite/Sat2 \"1 Jul 2007 00:04:00.00\" 7000000 0 0 0 7500 0"),
    "SETPOSITIONLLA": (_SETPOS % "latitude and longitude (degrees), altitude (distance unit), then the three rates "
                       "per second", "ACK", "as SETPOSITION",
                       "SETPOSITIONLLA */Satellite/Sat2 \"1 Jul 2007 00:05:00.00\" 10 20 500000 0.06 0 0"),
    "PRUNE": ("[STEP [KEEP]] [ATTITUDE]: thins the points fed by SETPOSITION to one every STEP (time unit, "
              "default 60 s), keeping the last KEEP points (default 20); ATTITUDE thins the attitude table too",
              "ACK", "NACK for a count that is no whole number or is negative (a step that is no number "
              "keeps 60 s)", "PRUNE */Satellite/S1 120 5"),
    "EVENT": ("CREATE NUMBER START STOP RANGE COLOUR WIDTH STYLE | DESTROYALL: CREATE marks a band along the ground "
              "track: the event number (not 0), start and stop in seconds from the scenario epoch (start before "
              "stop), the half-width of the band in metres (above 0), a colour index, the line width and style; "
              "DESTROYALL removes every event", "ACK; the event is drawn, or all are gone",
              "NACK for a missing or refused value, and for DESTROY or another word (nothing changes)",
              "EVENT */Satellite/S1 CREATE 1 0 3600 50000 3 1 0"),
    "SETGREATARCSTART": ("\"DATE\": the time of the route's first waypoint, in the connection's date unit "
                         "(aircraft, ships and ground vehicles)", "ACK; the route is propagated from then",
                         "\"Vehicle must be Great Arc.\"; \"Invalid Start Date has been entered.\" without a quoted "
                         "date; \"Error converting date, check units.\"",
                         "SETGREATARCSTART */Aircraft/A1 \"1 Jul 2007 00:00:00.00\""),
    "LIFETIME": ("[STANDARD|SGP4]: estimates when the satellite decays, by the full theory (the default; it reads "
                 "the solar flux file) or by the SGP4 theory (a satellite on SGP4 only)",
                 "a sentence: when the satellite decays and its lifetime (\"The lifetime is 190.7 years.\"), or "
                 "why there is no estimate (\"Satellite must be propagated with the MSGP4 propagator ...\", \"The "
                 "S1 epoch precedes the solar flux start date. ...\")",
                 "\"Invalid Lifetime parameter.\" for another word", "LIFETIME */Satellite/Sat2 SGP4"),
    "SETLIFETIME": ("KEYWORD VALUE: DRAGCOEFF (0 to 10), REFLECTCOEFF (0 to 4/3), DRAGAREA and SUNAREA (m^2, 0 to "
                    "1e7), MASS (the mass unit, 1e-10 to 1e6 kg), SOLARFLUXFILE FILE (${VAR} expanded), "
                    "SOLARFLUXDATA NOMINAL|SIGMA1|SIGMA2, ORBITLIMIT (1 and above), ORBPERCALC and GAUSSIANQUAD (1 "
                    "to 100), DECAYALTITUDE (the distance unit, 0 to 1000 km), 2NDORDER, ROTATE and GRAPHICS "
                    "ON|OFF: a setting of the lifetime estimate", "ACK; the setting is changed",
                    "\"Invalid parameters.\" without two words; \"Value for DragCoeff must be between 0.0 and "
                    "10.0.\" and the like; \"Invalid parameter WORD for Lifetime command.\"",
                    "SETLIFETIME */Satellite/S1 DRAGCOEFF 2.2"),
    "KELM": ("SETTRKID N | SETODTIMES ... | SETTRANSDELAY ... | SETFORCEMODEL ... | SETODEPHEM ... | SETCOVARIANCE "
             "...: the satellite's orbit-determination settings (its tracking number, the times of the run, the "
             "transponder delay, the force model, the ephemeris written and the covariance)",
             "ACK; the settings are changed, all or none",
             "the reason as the reply's text: \"Missing Parameter\" for another first word, \"Unrecognized "
             "parameter: WORD\"", "KELM */Satellite/S1 SETTRKID 1001"),
})
MORE.setdefault("DisplayTimes", {}).update({
    "CLEARDSPINTERVALS": ("none", "ACK; the object's display intervals are gone",
                          "NACK for an object without display settings",
                          "CLEARDSPINTERVALS */Satellite/S1"),
    "LOADDSPINTERVALS": ("COUNT \"START\" \"STOP\" ...: COUNT pairs of quoted dates in the connection's date unit "
                         "replace the display intervals", "ACK",
                         "NACK for a count below 1 or a missing date; a date that cannot be read leaves no display "
                         "intervals", "LOADDSPINTERVALS */Satellite/S1 1 \"1 Jul 2007 00:00:00.00\" \"1 Jul 2007 06:00:00.00\""),
    "ADDDSPINTERVALS": ("COUNT \"START\" \"STOP\" ...: as LOADDSPINTERVALS, added to those the object has", "ACK",
                        "as LOADDSPINTERVALS; the intervals added before are kept",
                        "ADDDSPINTERVALS */Satellite/S1 1 \"1 Jul 2007 12:00:00.00\" \"1 Jul 2007 18:00:00.00\""),
    "SHOW": ("INTERVAL|ON|OFF|TOGGLE: shows the object in its display intervals, always, never, or the other way",
             "ACK", "NACK for another word or none", "SHOW */Satellite/S1 ON"),
    "SETDSPFLAG": ("MODE [GROUND-TRACK-MODE]: INTERVAL, ALWAYSON, ALWAYSOFF, ACCESS (while in access with the objects "
                   "of ADDDSPACCESSOBJ) or TOGGLE; the second word sets a vehicle's ground-track display the same way",
                   "ACK", "NACK for another first word or none", "SETDSPFLAG */Satellite/S1 ALWAYSON"),
    "GETDSPFLAG": ("none", "the display mode: INTERVAL, ALWAYSON, ALWAYSOFF or ACCESS",
                   "NACK for an object without display settings", "GETDSPFLAG */Satellite/S1"),
    "ADDDSPACCESSOBJ": ("OBJECT-PATH | CLEAR: an object whose accesses show this one in the ACCESS mode; CLEAR empties "
                        "the list (the ACCESS mode becomes ALWAYSON)", "ACK", "NACK for no word or no such object",
                        "ADDDSPACCESSOBJ */Satellite/S1 */Facility/Station"),
})
MORE.setdefault("Sensor", {}).update({
    "PROJECTION": ("OFF | ON | ALTITUDES MIN MAX COUNT: hides or shows the sensor's graphics, or (a sensor on a "
                   "facility or target) projects COUNT patterns between the altitudes MIN and MAX (distance unit, "
                   "0 < MIN <= MAX)", "ACK", "NACK for another word, a sensor on a vehicle or values outside those",
                   "PROJECTION */Facility/Station/Sensor/Sn1 ALTITUDES 1000 1000000 2"),
    "PERSISTENCE": ("DURATION: how long the pattern's trace stays on the map, in the connection's time unit",
                    "ACK", "NACK for text that is no number", "PERSISTENCE */Facility/Station/Sensor/Sn1 30"),
    "SWATH": ("\"START\" \"STOP\" ...: pairs of quoted dates, the intervals the swath is drawn over", "ACK",
              "NACK for text that does not start with a quote",
              "SWATH */Facility/Station/Sensor/Sn1 \"1 Jul 2007 00:00:00.00\" \"1 Jul 2007 01:00:00.00\""),
    "ADDASSIGNEDTARGET": ("TARGET: the object the sensor points at, written as its class and name below the "
                          "scenario (`Target/T1`, `Satellite/S1`); the sensor becomes target-pointing", "ACK",
                          "\"Invalid target name specified\" for an object that does not exist",
                          "ADDASSIGNEDTARGET */Facility/Station/Sensor/Sn1 Target/T1"),
    "RMASSIGNEDTARGET": ("TARGET: as ADDASSIGNEDTARGET, the target no longer pointed at", "ACK",
                         "\"Sensor is not target pointing\"", "RMASSIGNEDTARGET */Facility/Station/Sensor/Sn1 Target/T1"),
    "SENSORQUERY": ("[POINTING]", "the pointing as a line, such as `Pointing Fixed: Az-El; Azimuth: 0.000000 deg; "
                    "Elevation: 90.000000 deg`", "\"Error Processing Command.\" for another word",
                    "SENSORQUERY */Facility/Station/Sensor/Sn1"),
})
MORE.setdefault("Star", {}).update({
    "AER": ("TARGET-PATH [LINE HIGHLIGHT INTERVALS]: azimuth, elevation and range over the access to the target; "
            "the three on/off words (YES|TRUE|ON or NO|FALSE|OFF) set the access's graphics",
            "the object and target paths, then one line a time of the AER report (blanks between the values), "
            "or NoAccesses", "NACK when a first graphics word comes without the other two",
            "AER */Satellite/S1 */Facility/Station"),
    "ALLACCESS": ("[ELIMDUPS]: the accesses of the object to every object it can see, duplicates dropped with "
                  "ELIMDUPS", "a count reply, then one reply an access", "NACK for another word",
                  "ALLACCESS */Facility/Station"),
    "ACCESSGFX": ("LINE HIGHLIGHT INTERVALS: three on/off words (YES|TRUE|ON or NO|FALSE|OFF) for the lines, "
                  "highlights and interval displays of every access the object has, from it, to it or to "
                  "what is below it (no access is computed)", "ACK",
                  "NACK with fewer than three words; \"ACCESSGFX refused 'WORD': the line word is ON, YES or TRUE, "
                  "or OFF, NO or FALSE\" (likewise highlight, intervals)", "ACCESSGFX */Facility/Station ON OFF ON"),
})
MORE["Radio"] = {
    "SETCONSTRAINT": ("KEYWORD VALUE...: the access constraints of the radio's object (MINDURATION, MAXDURATION, "
                      "LOCALTIME, GMT, LOCALAPPARENT; MINSUNELEVATION, SOLAREXCLUSION, LIGHTING and the other sun "
                      "and moon words; MINELEVATION, MAXRANGE and the other basic words), and for receivers the link "
                      "constraints MINISOTROPICPOWER|MAXISOTROPICPOWER (dBW), MINDOPPLERSHIFT|MAXDOPPLERSHIFT and "
                      "MINFREQUENCY|MAXFREQUENCY (Hz), MINCN|MAXCN, MINCNO|MAXCNO, MINEBNO|MAXEBNO (dB), "
                      "MINFLUXDENSITY|MAXFLUXDENSITY (dBW/m^2), MINBITERRORRATE|MAXBITERRORRATE (0 to 0.5), each "
                      "with a value, ON or OFF, and FREQUENCYBAND L|S|C|X|KU|KA|K|Q|V|CUSTOM, which pulls the "
                      "frequency limits inside the band", "ACK; the constraint is set",
                      "\"Invalid value: WORD for SETCONSTRAINT\" after the constraint's own reason (\"Eb/No "
                      "refused '1e9': it takes ON, OFF or a value from -1000 to 10000, ...\"), \"Unrecognized "
                      "parameter: WORD for SETCONSTRAINT\" for an unknown keyword, \"Missing parameter: ...\" "
                      "without a value", "SETCONSTRAINT */Facility/Station/Receiver/rx MINEBNO 8"),
    "SETXMCOEFF": ("BACKOFF C0 C1 ... | FREQ D0 D1 ...: (transmitters) the power transfer polynomial or the "
                   "frequency shift polynomial, lowest order first, 1 to 21 coefficients", "ACK; the polynomial is "
                   "replaced", "NACK for another keyword, no coefficient or more than 21", 
                   "SETXMCOEFF */Satellite/S1/Transmitter/tx BACKOFF 0 1 0.01"),
    "SETXMGAINLOSS": ("CLEARALL | DESCRIPTION DB [DESCRIPTION DB ...]: (transmitters) the gains and losses after the "
                      "transmitter, in dB (losses negative; each value and their total -300 to 300 dB); the list is "
                      "replaced and its total is their sum",
                      "ACK; the list is set", "NACK without a word, for a description without its value (the list is "
                      "kept) or a value outside its range (refused by name)", "SETXMGAINLOSS */Satellite/S1/Transmitter/tx Cable -1.5 Filter -0.5"),
    "SETRCOPTIONS": ("OPTION ON|OFF [VALUE]: (receivers) EARTHRFI and SUNRFI add the Earth's and the Sun's noise; "
                     "RAINMODEL ON [OUTAGE] models rain loss for the outage percent (above 0, at most 100); "
                     "NOISETEMP ON CALCULATED computes the antenna noise, NOISETEMP ON FILE reads it from an antenna "
                     "noise file (${VAR} expanded); another option word changes nothing",
                     "ACK", "NACK without the two words or for a switch other than ON or OFF; \"SETRCOPTIONS "
                     "NOISETEMP: FILE is no readable file\"", "SETRCOPTIONS */Facility/Station/Receiver/rx "
                     "RAINMODEL ON 0.1"),
    "SETRCGAINLOSS": ("PRERECEIVE|PREDEMOD CLEARALL | PRERECEIVE|PREDEMOD DESCRIPTION DB [DESCRIPTION DB ...]: "
                      "(receivers) the gains and losses before the receiver or before demodulation, in dB (each value "
                      "and their total -300 to 300 dB)",
                      "ACK; the list is set", "NACK for another first word, no list or a description without its "
                      "value (the list is kept)",
                      "SETRCGAINLOSS */Facility/Station/Receiver/rx PRERECEIVE Cable -2"),
    "SETCOMMGFX": ("CONTOURS GAIN|EIRP|FLUXDENSITY|RIP ON|OFF RELATIVE-ON|OFF [FREQUENCY] | LEVELS EXPLICIT "
                   "VALUE COLOUR STYLE WIDTH ON|OFF | LEVELS STARTSTOP START STOP STEP | LEVELS ATTRIBUTE VALUE COLOUR "
                   "STYLE WIDTH ON|OFF | LEVELS REMOVEALL | PATTERN AZ-COUNT MIN-AZ MAX-AZ EL-COUNT MIN-EL MAX-EL (the "
                   "display grid: counts of 1 to 3601, at most 1000000 points, angles in the scenario's angle unit) | "
                   "BORESIGHT ON COLOUR MARKER | BORESIGHT OFF: the antenna's contour graphics; the contour values "
                   "in dB (EIRP in dBW); line styles SOLID, DASHED, DOTTED, DOTDASH, LONGDASH, DASHDOTDOT; markers "
                   "POINT, PLUS, STAR, CIRCLE, X, SQUARE; complex model only",
                   "ACK; the contours are drawn anew", "NACK on a simple or medium radio, for another word or a "
                   "missing value", "SETCOMMGFX */Satellite/S1/Transmitter/tx LEVELS STARTSTOP -30 0 3"),
    "SETANTORIENT": ("AZEL AZ EL HOLD|ROTATE | EULER A B C SEQUENCE | YPR Y P R [ORDER] | QUATERNION Q1 Q2 Q3 Q4: "
                     "the antenna's orientation on its object, angles in the scenario's angle unit (degrees); "
                     "SEQUENCE is three axis digits such as 313; ORDER is YPR, YRP, PYR, PRY, RYP or RPY; complex "
                     "model only", "ACK; the antenna is turned",
                     "NACK on a simple or medium radio, with fewer than four words, another form, a sequence that "
                     "is not of three axes or a quaternion of zero length; the old orientation is kept",
                     "SETANTORIENT */Satellite/S1/Transmitter/tx AZEL 0 90 HOLD"),
    "SETANTENNA": ("MODEL VALUES: GAUSSIAN|PARABOLIC|SQUAREHORN EFFICIENCY DIAMETER (efficiency above 0 and at most "
                   "1, the diameter in the small-distance unit, metres) | PENCILBEAM MAIN-GAIN SIDE-GAIN BEAMWIDTH "
                   "MAX-ANGLE ON|OFF (gains in dB, -300 to 300; angles in degrees) | RECTANGULARPATTERN MAIN-GAIN "
                   "SIDE-GAIN AZ-ANGLE EL-ANGLE (gains as for PENCILBEAM) | EXTERNAL FILE | INTELSAT FILE; complex "
                   "model only; the orientation is kept",
                   "ACK; the radio has the new antenna", "NACK on a simple or medium radio, for another model or a "
                   "missing value; \"SETANTENNA PARABOLIC efficiency 1.5 is refused: it must be above 0 and at most "
                   "1\"; the old antenna is kept", "SETANTENNA */Satellite/S1/Transmitter/tx PARABOLIC 0.55 1.2"),
}
_CON = "*/Constellation/Con1"
MORE["Chain"] = {
    "ADDOBJECT": ("OBJECT-PATH: an object of the scenario (`*/Satellite/S1`, or `Satellite/S1` below the scenario) "
                  "added as the last member of the chain or constellation", "ACK; the object is a member",
                  "NACK when the path names no object", "ADDOBJECT */Chain/C1 */Satellite/S1"),
    "REMOVEOBJECT": ("OBJECT-PATH: a member, named as for ADDOBJECT", "ACK; the object is no longer a member",
                     "NACK when the path names no member", "REMOVEOBJECT */Chain/C1 */Satellite/S1"),
    "SETCHAINSGFX": ("STATIC|ANIMATION ON|OFF (chains): the static or the animation graphics of the chain's accesses; "
                     "graphics switched on make the chain compute when they need it | CONHIDE|CONRESTORE "
                     "(constellations): hides the members' graphics or restores them",
                     "ACK", "NACK for other words", "SETCHAINSGFX */Chain/C1 STATIC ON"),
    "SETCONSTRAINT": ("MINANGLEBETWEEN|MAXANGLEBETWEEN ON|OFF|DEGREES (chains): the least or greatest angle between "
                      "the links at a member, 0 to 180 degrees; a value needs the limit switched on first (ON starts "
                      "it at 0 or 180) | OPERATOR ANY|ALL|NONEOF|ATLEAST N|EXACTLY N (constellations): how many "
                      "members must be in access, N a whole number (at least 1 for ATLEAST, 0 or more for EXACTLY)",
                      "ACK; the constraint is set", "NACK for another keyword, a value outside 0 to 180, a value for "
                      "a limit that is off, or an operator without its N", "SETCONSTRAINT */Chain/C1 MAXANGLEBETWEEN ON"),
    "LISTSUBOBJECTS": ("", "the members' paths below the scenario, each followed by a blank, or `No objects found`",
                       "", "LISTSUBOBJECTS */Chain/C1"),
    "SETMINANGLEBETWEEN": ("DEGREES: 0 to 180", "ACK; the limit is set", "NACK while the limit is off or for a value "
                           "outside 0 to 180", "SETMINANGLEBETWEEN */Chain/C1 10"),
    "SETMAXANGLEBETWEEN": ("DEGREES: 0 to 180", "ACK; the limit is set", "NACK while the limit is off or for a value "
                           "outside 0 to 180", "SETMAXANGLEBETWEEN */Chain/C1 170"),
    "LISTOPERATOR": ("(constellations)", "ACK; the operator (ANY, ALL, ATLEAST N, EXACTLY N or NONEOF) is posted in "
                     "the message window and the log, not sent back", "", "LISTOPERATOR " + _CON),
    "SETOPERATOR": ("ANY|ALL|NONEOF|ATLEAST N|EXACTLY N (constellations): as SETCONSTRAINT OPERATOR", "ACK",
                    "NACK for another word or an N that is no whole number in range", "SETOPERATOR " + _CON + " ATLEAST 2"),
    "HIDEALLGRAPHICS": ("(constellations)", "ACK; the members' graphics are hidden", "", "HIDEALLGRAPHICS " + _CON),
    "RESTOREGRAPHICS": ("(constellations)", "ACK; the members' graphics are shown as before HIDEALLGRAPHICS", "",
                        "RESTOREGRAPHICS " + _CON),
}
# The chain words that are another word's shorthand.
for _w, _as in [("STATICGRAPHICSON", "SETCHAINSGFX STATIC ON"), ("STATICGRAPHICSOFF", "SETCHAINSGFX STATIC OFF"),
                ("ANIMATIONGRAPHICSON", "SETCHAINSGFX ANIMATION ON"),
                ("ANIMATIONGRAPHICSOFF", "SETCHAINSGFX ANIMATION OFF"),
                ("MINANGLEBETWEENON", "SETCONSTRAINT MINANGLEBETWEEN ON"),
                ("MINANGLEBETWEENOFF", "SETCONSTRAINT MINANGLEBETWEEN OFF"),
                ("MAXANGLEBETWEENON", "SETCONSTRAINT MAXANGLEBETWEEN ON"),
                ("MAXANGLEBETWEENOFF", "SETCONSTRAINT MAXANGLEBETWEEN OFF")]:
    MORE["Chain"][_w] = ("", "ACK; as " + _as, "", _w + " */Chain/C1")
_RDR = "*/Satellite/S1/Radar/r1"
MORE["Radar"] = {
    "SETCONSTRAINT": ("KEYWORD VALUE...: the temporal, sun and basic access constraints (as for radios), and the "
                      "radar's own: MINSINGLEPULSE|MAXSINGLEPULSE, MININTEGRATEDSNR|MAXINTEGRATEDSNR, "
                      "MINPULSEINT|MAXPULSEINT, MININTTIME|MAXINTTIME, MINDWELLTIME|MAXDWELLTIME, MLCFILTER, "
                      "ALTITUDELINEFILTER, CLEARVELOCITYZONE, UNAMBRANGE, UNAMBVELOCITY, MINREFELEV|MAXREFELEV, "
                      "REFRACTEDLOS (search and track); MINSNR|MAXSNR, MINSIGMAN|MAXSIGMAN, "
                      "MINAZIRESOLUTION|MAXAZIRESOLUTION, MINCNR|MAXCNR, MINPTCR|MAXPTCR, MINAREARATE|MAXAREARATE, "
                      "MINSCR|MAXSCR, MINSARINTTIME|MAXSARINTTIME (SAR); MINBISTATICANGLE|MAXBISTATICANGLE, "
                      "MINXMTRREFELEV|MAXXMTRREFELEV, ENFORCEXMTRDR, XMTRREFRACTEDLOS (bistatic); each with a value, "
                      "ON or OFF", "ACK; the constraint is set",
                      "\"Invalid value: WORD for SETCONSTRAINT\", \"Unrecognized parameter: ...\" or \"Missing "
                      "parameter: ...\", then \"SETCONSTRAINT WORD VALUE is refused (PATH)\"; \"Error Processing: "
                      "WORD for SETCONSTRAINT\" for a constraint the radar's modes do not offer (the SAR words while "
                      "SAR is off, MININTEGRATEDSNR until FIXEDPULSE or FIXEDTIME sets the integration, MINPULSEINT "
                      "and MININTTIME once they have, until GOALSNR)",
                      "SETCONSTRAINT " + _RDR + " MINSINGLEPULSE 10"),
    "SETANTENNA": ("MODEL VALUES: as for radios (GAUSSIAN|PARABOLIC|SQUAREHORN EFFICIENCY DIAMETER, PENCILBEAM ..., "
                   "RECTANGULARPATTERN ..., EXTERNAL FILE, INTELSAT FILE), the radar antenna models",
                   "ACK; the radar has the new antenna and computes anew", "as for radios; the old antenna is kept",
                   "SETANTENNA " + _RDR + " PARABOLIC 0.6 2"),
    "SETANTORIENT": ("AZEL AZ EL HOLD|ROTATE | EULER A B C SEQUENCE | YPR Y P R [ORDER] | QUATERNION Q1 Q2 Q3 Q4: as "
                     "for radios", "ACK; the antenna is turned", "as for radios", "SETANTORIENT " + _RDR + " AZEL 0 90 HOLD"),
    "SETRDRDEFN": ("MONOSTATIC PEAK-POWER WAVE|FREQ VALUE | BISTATIC TRANSMITTER-PATH: the peak power in dBW, the "
                   "wavelength in the small-distance unit (metres) or the frequency in the frequency unit (GHz); "
                   "BISTATIC names another monostatic radar that transmits for this one; a radar made monostatic "
                   "drops its transmitter", "ACK; the radar is defined and what refers to it computes again",
                   "NACK for a missing word, another form or a value that is no number; \"SETRDRDEFN BISTATIC: "
                   "PATH is not another monostatic radar\"", "SETRDRDEFN " + _RDR + " MONOSTATIC 50 FREQ 3"),
    "SETRDRGAINLOSS": ("CLEARALL | DESCRIPTION DB [DESCRIPTION DB ...]: the gains and losses after the transmitter, "
                       "in dB; the list is replaced and its total is their sum", "ACK; the list is set",
                       "NACK without a word, for a description without its value or a value that is no number",
                       "SETRDRGAINLOSS " + _RDR + " Radome -0.5"),
    "SETRDRGFX": ("RADARTARGET COLOUR | XMTTARGET ON COLOUR STYLE WIDTH | XMTTARGET OFF | XMTRECEIVER ON COLOUR STYLE "
                  "WIDTH | XMTRECEIVER OFF: the colour of the radar-to-target line, and (bistatic radars) the "
                  "transmitter-to-target and transmitter-to-radar lines; a colour is a number or a colour name, a "
                  "style SOLID, DASHED, DOTTED, DOTDASH, LONGDASH, DASHDOTDOT or 0 to 5, the width above 0",
                  "ACK", "NACK for another word, a missing value, or XMTTARGET ON/XMTRECEIVER ON on a monostatic "
                  "radar", "SETRDRGFX " + _RDR + " RADARTARGET red"),
    "SETRDROPTIONS": ("OPTION ON|OFF [VALUE] | MODELS ITUMETHOD|EARTHRADIUS: EARTHRFI and SUNRFI add the Earth's "
                      "and the Sun's noise; RAINMODEL ON [OUTAGE-PERCENT]; NOISETEMP ON CALCULATED, or NOISETEMP ON "
                      "FILE, an antenna noise file found in the data folders and read at once; NOISETEMP OFF changes "
                      "nothing; MODELS chooses the refraction model", "ACK",
                      "NACK for another option, a switch other than ON or OFF or an unknown model; \"SETRDROPTIONS "
                      "NOISETEMP: FILE is not found as a readable file in the data folders\"",
                      "SETRDROPTIONS " + _RDR + " MODELS ITUMETHOD"),
    "SETRDRSAR": ("ON | OFF | KEYWORD VALUE: FIXEDAZIRES (distance unit), FIXEDINTTIME (time unit), PULSEREP and "
                  "BANDWIDTH and IFBANDWIDTH (frequency unit), UNAMBRANGE, RANGERES and SCENEDEPTH (distance unit), "
                  "PULSECOMP, PULSEWIDTH (small-time unit), CHIRPRATE (Hz/s), AZIBROAD, RANGEBROAD, NOISERATIO (dB); "
                  "every keyword but OFF switches SAR on", "ACK; the SAR mode is set and its figures derived anew",
                  "NACK for another keyword, a missing value or one that is no number or is refused (a PULSEREP of 0)",
                  "SETRDRSAR " + _RDR + " FIXEDAZIRES 10"),
    "SETRDRSEARCHTRACK": ("ON | OFF | FIXEDPRF KEYWORD VALUE | CONTINUOUS KEYWORD VALUE: FIXEDPRF takes PRF "
                          "(frequency unit), UNAMBRANGE (distance unit), UNAMBVELOCITY (velocity), PULSEWIDTH (time "
                          "unit), DUTYFACTOR, MLCFILTER|SLCFILTER VELOCITY|OFF, GOALSNR (dB), FIXEDPULSE N (1 to "
                          "2147483647), PERFECTINT, CONSTANTEFF VALUE, EXPONENT VALUE, GAINFILE FILE (found in the data "
                          "folders and read at once); CONTINUOUS takes MLCFILTER, SLCFILTER, GOALSNR and FIXEDTIME "
                          "(time unit)", "ACK; search and track is set and its figures derived anew",
                          "NACK for another word, a missing value or one out of range; \"SETRDRSEARCHTRACK GAINFILE: "
                          "FILE is not found as a readable file in the data folders\"; nothing changes",
                          "SETRDRSEARCHTRACK " + _RDR + " FIXEDPRF GOALSNR 13"),
    "SETRDRSYSTEM": ("KEYWORD VALUE: TRANSLINELOSS or ANTOHMICLOSS (dB, -100 to 0), TRANSLINETEMP or ANTTEMP (the "
                     "temperature unit, kelvin), NOISEFIGURE (dB)", "ACK",
                     "NACK for another keyword, a value that is no number, or a loss above 0 (refused by name)",
                     "SETRDRSYSTEM " + _RDR + " TRANSLINELOSS -2"),
}
_PT = "\"DATE\" %s: one attitude point appended to the vehicle's attitude table; the date quoted, in the " \
      "connection's date unit, the values blank- or comma-separated; the first point makes the table the " \
      "vehicle's attitude until CLEARATTITUDEDATA"
MORE["Vehicle"].update({
    "SETATTITUDETYPE": ("PROFILE VALUES: a profile word (its leading letters suffice) and its values, angles in "
                        "degrees: NADIRECIVEL, NADIRECFVEL, NADIRSUN, NADIRORBIT, ECIVELNADIR, ECFVELNADIR, SUNNADIR, "
                        "SUNELIPTIC, SUNECIZ, SUNOCCULT or SUNZORBIT with an OFFSET angle about the pointed axis | "
                        "SPINNADIR|SPINSUN RPM OFFSET \"EPOCH\" | INERTFIX QUAT Q1 Q2 Q3 Q4 | INERTFIX EULER A B C "
                        "SEQUENCE | INERTFIX YPR Y P R ORDER (ORDER YPR, YRP, PYR, PRY, RYP or RPY) | YAWNADIR EULER "
                        "A B 12|21|31|32 | YAWNADIR PR PITCH ROLL | YAWNADIR RADEC RA DEC | SPINNING with the axis as "
                        "for YAWNADIR, then RPM OFFSET \"EPOCH\"", "ACK; the vehicle has the profile",
                        "NACK for an unknown profile or a missing or unreadable value; the old profile is kept",
                        "SETATTITUDETYPE */Satellite/S1 NADIRECIVEL 0"),
    "ATTITUDEOFFSET": ("DEGREES: the offset angle of the current profile, -360 to 360 (the profiles SETATTITUDETYPE "
                       "gives an OFFSET)", "ACK", "\"ATTITUDEOFFSET refused 'WORD': the offset must be one angle from "
                       "-360 to 360 degrees\"; NACK when the profile takes no offset",
                       "ATTITUDEOFFSET */Satellite/S1 30"),
    "CONSTRAINTOFSET": ("DEGREES: as ATTITUDEOFFSET", "ACK", "as ATTITUDEOFFSET", "CONSTRAINTOFSET */Satellite/S1 30"),
    "SETATTITUDEDATA": (_PT % "Q1 Q2 Q3 Q4 (a quaternion from the inertial frame to the body, scalar last; it is "
                        "normalised)", "ACK; the table holds one more point",
                        "NACK for a missing or unreadable date or value, or a quaternion of zero length",
                        "SETATTITUDEDATA */Satellite/S1 \"1 Jul 2007 00:00:00.00\" 0 0 0 1"),
    "SETATTITUDEYPR": (_PT % "SEQUENCE A B C (the rotation sequence as digits, such as 321, then three angles in "
                       "degrees, from the vehicle's local orbit frame)", "ACK", "as SETATTITUDEDATA",
                       "SETATTITUDEYPR */Satellite/S1 \"1 Jul 2007 00:01:00.00\" 321 10 0 0"),
    "SETATTITUDEECIYPR": (_PT % "SEQUENCE A B C (as SETATTITUDEYPR, from the inertial frame)", "ACK",
                          "as SETATTITUDEDATA",
                          "SETATTITUDEECIYPR */Satellite/S1 \"1 Jul 2007 00:02:00.00\" 321 0 90 0"),
    "SETATTITUDEEULER": (_PT % "SEQUENCE A B C (Euler angles in degrees, from the inertial frame; the sequence of "
                         "three axes such as 313 or 123)", "ACK", "as SETATTITUDEDATA; NACK for a sequence that is "
                         "not of Euler angles",
                         "SETATTITUDEEULER */Satellite/S1 \"1 Jul 2007 00:03:00.00\" 313 0 45 0"),
    "ENDIPCATTITUDE": ("", "ACK; the table takes no more points as a live feed (the points stay in use)", "",
                       "ENDIPCATTITUDE */Satellite/S1"),
    "ENDZEPATTITUDE": ("", "ACK; as ENDIPCATTITUDE", "", "ENDZEPATTITUDE */Satellite/S1"),
    "CLEARATTITUDEDATA": ("", "ACK; the attitude table is emptied and the profile is used again", "",
                          "CLEARATTITUDEDATA */Satellite/S1"),
    "ROTATIONSBETWEENQUATS": ("TURNS: whole turns, 0 to 1000, the body makes between each pair of SETATTITUDEDATA "
                              "points of every vehicle after this command", "ACK",
                              "\"ROTATIONSBETWEENQUATS: turns 'WORD' is not a whole number from 0 to 1000\"", "ROTATIONSBETWEENQUATS */Satellite/S1 0"),
})
MORE["Sensor"].update({
    "POINTANGLETIME": ("ON | OFF | CLEAR | ADDAZEL \"DATE\" AZ EL | ADDLLA \"DATE\" LAT LON ALT: the sensor points "
                       "by a time schedule (as POINT SCHEDULE); ADDAZEL adds a pointing from the date on, azimuth -360 "
                       "to 360 and elevation -90 to 90 degrees; ADDLLA a place to point at, latitude -90 to 90, "
                       "longitude -360 to 360 degrees, altitude 0 or more in the distance unit; ON and OFF use the "
                       "schedule or not; CLEAR empties it", "ACK; the sensor points by its schedule",
                       "\"Invalid pointing schedule parameters\" for another word, a date that cannot be read or a "
                       "value out of range; \"Not a schedule pointing sensor\" for CLEAR on another sensor",
                       "POINTANGLETIME */Satellite/S1/Sensor/Sn1 ADDAZEL \"1 Jul 2007 00:00:00.00\" 0 90"),
    "SETRESOLUTION": ("FOCALLENGTH LENGTH | PITCH LENGTH: the optics' focal length in the connection's distance "
                      "unit, or the detector pitch in the scenario's small-distance unit; with the environment "
                      "variable PYX_IQ_COEFF set also IQCOEFF VALUE, GSDCOEFF VALUE, IQEQUATION1 C1 [C2 ... C6] and "
                      "IQEQUATION2 C1 [C2 ... C7], the image-quality coefficients (those not given keep theirs)",
                      "ACK; the sensor's resolution follows and what refers to it computes again",
                      "NACK for another keyword (the image-quality ones without PYX_IQ_COEFF), a missing value, a "
                      "value too many or one that is no number",
                      "SETRESOLUTION */Satellite/S1/Sensor/Sn1 FOCALLENGTH 2"),
})
_DB = "${PYX_HOME}/PyxData/Databases/Satellite/pyxAllTLE"
MORE["CloseApproach"] = {
    "CLOSEAPPROACH": ("RANGE DISTANCE on a vehicle; VEHICLE-PATH RANGE DISTANCE on the scenario: the satellites of the "
                      "close-approach database that come within DISTANCE (the connection's distance unit, above 0) "
                      "of the vehicle over its ephemeris span, with the filters of SETFILTERPAD and USEFILTER",
                      "one reply a satellite kept: the vehicle's path, the satellite's path and the access intervals "
                      "(quoted dates in the connection's date unit); `No Satellites found` when none comes close",
                      "NACK without RANGE, for a distance of 0 or less or that is no number, a vehicle that does not "
                      "exist or has no ephemeris, or a run that fails", "CLOSEAPPROACH */Satellite/S1 RANGE 50000"),
    "OLDCLOSEAPPROACH": ("FIRST SECOND VEHICLE-PATH DISTANCE [DATABASE]: the first two words are read and have no "
                         "effect; the run as CLOSEAPPROACH on the vehicle, against DATABASE (a .sd file with its .gd "
                         "companion, ${VAR} expanded) or the current one", "ACK when the run is done; no reply list",
                         "NACK for fewer than four words, a distance that cannot be read, no such vehicle or a "
                         "database without its .gd companion; nothing changes then",
                         "OLDCLOSEAPPROACH * x x */Satellite/S1 50000 " + _DB + ".sd"),
    "SDBSEARCHLOAD": ("as OLDCLOSEAPPROACH", "as OLDCLOSEAPPROACH", "as OLDCLOSEAPPROACH",
                      "SDBSEARCHLOAD * x x */Satellite/S1 50000"),
    "SETKAZDATABASE": ("FILE: the close-approach database, a .sd file whose .gd companion exists or a .tce element "
                       "file (${VAR} expanded)", "ACK; the database is used by the next run",
                       "NACK for a file that is not readable, a .sd without its .gd or another ending; the database "
                       "is kept", "SETKAZDATABASE */Satellite/S1 " + _DB + ".tce"),
    "SETFILTERPAD": ("APOGEEPERIGEE|ORBITPATH|TIME VALUE: the pad of that filter, 0 or more (the connection's "
                     "distance unit)", "ACK", "NACK for another filter word, a missing value, one that is no number "
                     "or is below 0", "SETFILTERPAD */Satellite/S1 ORBITPATH 20000"),
    "USEFILTER": ("APOGEEPERIGEE|ORBITPATH|TIME ON|TRUE|YES|OFF|FALSE|NO: switches the filter", "ACK",
                  "NACK for another filter or switch word", "USEFILTER */Satellite/S1 TIME ON"),
}
# Of these words, one that takes no arguments or is always answered ACK says so.
MORE.setdefault("Place", {}).update({
    "KELM": ("SETTRKID N | SETELEVCUTANGLE DEGREES | SETPOSITIONSIGMA LATSIGMA|LONSIGMA DEGREES | SETPOSITIONSIGMA "
             "ALTSIGMA DISTANCE | SETPOSITIONSIGMA ON|OFF | SETMEASBIAS ... | SETTRANSDELAY ...: the facility's "
             "orbit-determination settings (its tracking number, elevation cut-off, position uncertainty, "
             "measurement biases and transponder delay)", "ACK; the settings are changed, all or none",
             "the reason as the reply's text: \"Missing Parameter\" for another first word, \"Unrecognized "
             "Parameter: WORD\"; NACK for a number that cannot be read",
             "KELM */Facility/Station SETELEVCUTANGLE 5"),
})
# KELM sets what the orbit-determination run reads: the scenario's, a vehicle's and a place's settings.
MORE["Scenario"].update({
    "ASYNCLATLONPICK": ("ONCE|ON|OFF: ONCE answers the next pick on a map window, ON every pick until OFF; only on a "
                        "connection in asynchronous mode (ZEPCONTROL / ASYNCON)",
                        "ACK; each pick then sends an asynchronous packet with the latitude and longitude in degrees "
                        "(`45.00000 10.00000`)",
                        "\"Connection N: Async mode is not enabled for this connection\"; \"Duplicate Sequence ID ID "
                        "for Async Pick\"; \"No Async Pick in effect\" for an OFF without one; \"Unrecognized "
                        "parameter: WORD for ASYNCLATLONPICK\"", "ASYNCLATLONPICK * ONCE"),
    "KELM": ("SETREFDATE \"DATE\" | SETDATABASE FLUXFILE|JPLFILE|GRAVITYFILE|KELMDIR|TMPDIR NAME ... | "
             "SETDATABASE CLEANUPFLAG|STATUSMSGS ON|OFF | SETOBSSIGMA ADD|DELETE|CLEAR ... | SETTRKEDIT ADD|DELETE|"
             "CLEAR ... | SETFORCEMODEL ESTIMATEGM ON|OFF | SETFORCEMODEL GMVALUE|GMSIGMA VALUE | SETFORCEMODEL "
             "MAXDEGREE|MAXORDER N | RUNTDF | PERFORMOD: the scenario's orbit-determination settings",
             "ACK; the settings are changed, all or none",
             "the reason as the reply's text: \"Missing Parameter\" for another first word, \"Unrecognized parameter: WORD\", \"TMPDIR DIR is no "
             "folder\"; RUNTDF and PERFORMOD as below", "KELM * SETREFDATE \"1 Jul 2007 00:00:00.00\""),
    "RUNTDF": ("none: formats the tracking data the scenario's orbit-determination settings select",
               "ACK when the run succeeds", "the run's first line as the reply, such as \"No tracking data files "
               "selected\"", "RUNTDF *"),
    "PERFORMOD": ("none: runs the orbit determination over the satellites and facilities selected for it",
                  "ACK when the run succeeds", "the run's first line as the reply, such as \"Error: No KELM "
                  "satellites selected\"", "PERFORMOD *"),
})
for _g, _words in [("Radio", None), ("Chain", None), ("Radar", None), ("CloseApproach", None),
                   ("Vehicle", ("ENDIPCATTITUDE", "ENDZEPATTITUDE", "CLEARATTITUDEDATA")), ("Sensor", ())]:
    for _w in _words if _words is not None else list(MORE[_g]):
        _a, _r, _e, _x = MORE[_g][_w]
        MORE[_g][_w] = (_a or "none", _r, _e or "none: always ACK", _x)
for _g, _more in MORE.items():
    WORDS[_g] = [(w,) + _more[w] if w in _more and not a else (w, a, r, e, x) for w, a, r, e, x in WORDS[_g]]

# The small words many classes share, told once: word -> (arguments, reply, errors, example with
# PATH standing for the group's example object), and the groups' example objects.
EXAMPLE_PATH = {
    "Scenario": "*", "Vehicle": "*/Satellite/S1", "Place": "*/Facility/Station", "AreaTarget": "*/AreaTarget/A1",
    "Planet": "*/Planet/Moon", "Star": "*/Star/Vega", "Sensor": "*/Satellite/S1/Sensor/Sn1",
    "Chain": "*/Chain/C1", "Radio": "*/Satellite/S1/Transmitter/tx", "Radar": "*/Satellite/S1/Radar/r1",
}
COMMON = {
    "RENAME": ("NEW-NAME: the first word; letters, digits, \"-\" and \"_\" only", "ACK; the object has the new name",
               "\"RENAME refused 'NAME'\" for an empty name or one with other characters (a period)",
               "RENAME PATH NewName"),
    "LABEL": ("ON|OFF|TOGGLE: the object's label on the 2-D map", "ACK",
              "\"Unrecognized parameter: WORD for LABEL\"", "LABEL PATH OFF"),
    "SUBOBJUNLOAD": ("none", "ACK; every object below it, except accesses, is removed", "none: always ACK",
                     "SUBOBJUNLOAD PATH"),
    "SETCOLOR": ("COLOUR [TARGET]: a colour index (a number) or a colour name such as red; without a target "
                 "every colour of the object, else only the one named (LABEL, MARKER; vehicles also GROUNDTRACK "
                 "and SWATH; area targets POLYGON)", "ACK", "\"NAME is no colour: a colour is a name of the colour table or its number\"; NACK for "
                 "another target word",
                 "SETCOLOR PATH red LABEL"),
    "MARKER": ("POINT|PLUS|STAR|CIRCLE|X|SQUARE | CUSTOM FILE: the 2-D marker style, or a bitmap file",
               "ACK", "\"MARKER: WORD is no marker style (POINT, PLUS, STAR, CIRCLE, X, SQUARE or CUSTOM and a file)\"; "
               "NACK for a file that cannot be read", "MARKER PATH CIRCLE"),
}
for _g, _path in EXAMPLE_PATH.items():
    WORDS[_g] = [(w,) + tuple(t.replace("PATH", _path) if i == 3 else t for i, t in enumerate(COMMON[w]))
                 if w in COMMON and not a else (w, a, r, e, x) for w, a, r, e, x in WORDS[_g]]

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
mask under it, export its accesses to CSV, compute coverage of the band 30N-60N, export
the link budget of an X-band downlink, and save a graph of the satellite's altitude.

```study
NEW / Scenario study
SETTIMEPERIOD * "1 Jul 2007 00:00:00.00" "2 Jul 2007 00:00:00.00"
TLEFILELOAD * ${PYX_HOME}/PyxData/Scenarios/Default/Cbers2.tce
NEW / */Facility Station
SETPOSITION */Facility/Station GEODETIC 40.0 -105.0 1600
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
GRAPH */Satellite/tle-28057 SAVEAS "Altitude" ${OUT}/altitude.png
```

GRAPH SAVEAS works with or without a display (PNG for a name ending in `.png`, PDF for
`.pdf`, else a bitmap). `SAVEMAP * FILE [WIDTH HEIGHT]` saves a map as its window draws it,
with or without windows (`SAVEMAP * ${OUT}/map.png 1200 600` above would write the study's
map); `PRINT * 1` prints map 1 as the print settings say, and when Print Setup's "2D Map &
Graphs" prints to a file (Print To: File and a file name, kept in the preferences'
PrinterInfo section) that is one PDF page holding the map. The map's frame recorder (Map
Properties, its recorder page) also writes a picture each animation step once enabled. Run
without windows, as above, PRINT fails with "The map window cannot be printed: the program
runs without its windows".
"""

# group -> the classes whose objects take its words ("*" every object), for the usage lines
CLASSES = {
    "Control": [], "Application": ["Application"], "Reports": ["*"], "Scenario": ["Scenario"],
    "Vehicle": ["Satellite", "Aircraft", "Ship", "GroundVehicle", "Missile", "LaunchVehicle"],
    "Place": ["Facility", "Target"], "AreaTarget": ["AreaTarget"], "Planet": ["Planet"], "Star": ["*"],
    "Sensor": ["Sensor"], "DisplayTimes": ["*"],
    "CloseApproach": ["Scenario", "Satellite", "Aircraft", "Ship", "GroundVehicle", "Missile", "LaunchVehicle"],
    "CoverageDefinition": ["CoverageDefinition"], "FigureOfMerit": ["FigureOfMerit"],
    "Chain": ["Chain", "Constellation"], "Radio": ["Transmitter", "Receiver"], "Radar": ["Radar"],
}

# (group, word) -> the classes that take a word of a group whose other words every object takes
WORD_CLASSES = {("Star", "LABEL"): ["Star"], ("Star", "SETCONSTRAINT"): ["Star"]}

def cpp():
    """The usage lines as the command port quotes them when it refuses a command."""
    out = ["// Generated by tools/cmdref/commands.py from the command reference; do not edit by hand.",
           "// {word, the classes that take it (\"|\" between them, \"*\" for every object), usage}"]
    def q(t):
        return '"' + t.replace("\\", "\\\\").replace('"', '\\"') + '"'
    for g, _, _, _ in GROUPS:
        classes = "|".join(CLASSES[g])
        if not classes:
            continue
        for w, a, _, _, _ in WORDS[g]:
            if a in ("", "none"):
                continue
            path = "/" if g == "Application" else "*" if g == "Scenario" else "PATH"
            usage = ("%s %s %s" % (w, path, a)).replace("`", "")
            out.append("{%s, %s, %s}," % (q(w), q("|".join(WORD_CLASSES.get((g, w), CLASSES[g]))), q(usage)))
    return "\n".join(out) + "\n"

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
    elif argv[1:] == ["--cpp"]:
        sys.stdout.write(cpp())
    elif argv[1:] == ["--words"]:
        for g, _, _, _ in GROUPS:
            for w in WORDS[g]:
                print(g, w[0])
    elif len(argv) == 2:
        open(os.path.join(argv[1], "docs/commands.md"), "w").write(md)
        page = os.path.join(argv[1], "data/PyxData/Help/REMOTE/remote.html")
        os.makedirs(os.path.dirname(page), exist_ok=True)
        open(page, "w").write(to_html(md))
        open(os.path.join(argv[1], "src/remote/QoRmtUsage.inc"), "w").write(cpp())
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0

if __name__ == "__main__":
    sys.exit(main(sys.argv))
