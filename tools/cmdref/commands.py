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

# What is known of the words the lists above leave blank: group -> word -> (arguments, reply,
# errors, example). Dates are quoted and in the connection's date unit (SETUNITS), durations in
# its time unit, distances in its distance unit, angles in degrees.
MORE = {
    "Application": {
        "UNLOAD": ("OBJECT-PATH: the object and everything below it", "ACK; the object is gone",
                   "\"no object PATH to unload\"", "UNLOAD / */Facility/Station"),
        "SAVE": ("OBJECT-PATH [FOLDER]: saves the object's file (the scenario with its objects)", "ACK; the file is written",
                 "\"no object PATH to save\"; the failure names the file", "SAVE / *"),
        "GETEPOCH": ("", "the scenario epoch, quoted, in the connection's date unit", "", "GETEPOCH /"),
        "GETDEFAULTDIR": ("", "the folder files are read from and written to", "", "GETDEFAULTDIR /"),
        "SETDEFAULTDIR": ("FOLDER", "ACK", "\"FOLDER is not a folder\"", "SETDEFAULTDIR / /tmp"),
        "SETIPCVERSION": ("VERSION: 1.0, 2.0, 3.0 or 4.0", "ACK", "\"'5.0' is no version...\"", "SETIPCVERSION / 4.0"),
        "SETCONVERSION": ("as SETIPCVERSION", "ACK", "as SETIPCVERSION", "SETCONVERSION / 4.0"),
        "ALLACCESS": ("[ELIMDUPS]: every access between the scenario's objects", "ACK", "", "ALLACCESS /"),
        "GETACCESSES": ("FROM-PATH TO-PATH: the access intervals", "a count reply, then one reply an interval "
                        "(\"START\" \"STOP\" in the date unit)", "NACK when either object is missing",
                        "GETACCESSES / */Satellite/S1 */Facility/Station"),
        "REMOVEALLACCESS": ("", "ACK; every access of the scenario is removed", "", "REMOVEALLACCESS /"),
        "RELOAD": ("OBJECT-PATH [FILE]: reads the object's file again", "ACK", "the object keeps its path when the new "
                   "file does not load", "RELOAD / */Satellite/S1"),
        "REMOVERPTWINS": ("OBJECT-PATH: closes the object's report and graph windows", "ACK", "\"no object PATH\"",
                          "REMOVERPTWINS / */Satellite/S1"),
        "GETDB": ("", "the names of the catalogue databases", "", "GETDB /"),
    },
    "Scenario": {
        "GETEPOCH": ("", "the epoch, quoted, in the connection's date unit", "", "GETEPOCH *"),
        "SETEPOCH": ("\"DATE\"", "ACK; the scenario epoch is set", "\"SETEPOCH: ... is no date; dates are written ...\"",
                     "SETEPOCH * \"1 Jul 2007 00:00:00.00\""),
        "GETTIMEPERIOD": ("", "\"START\", \"STOP\" in the connection's date unit", "", "GETTIMEPERIOD *"),
        "GETANIMTIME": ("", "the animation time, quoted, in the connection's date unit", "", "GETANIMTIME *"),
        "ANIMFRAMERATE": ("", "the frame rate the clock achieves, frames a second", "", "ANIMFRAMERATE *"),
        "ANIMATE": ("WORD [VALUES]: START [FORWARD|REVERSE|NORMAL|REALTIME|XREALTIME|END|LOOP] [END|LOOP], PAUSE, "
                    "RESET, STEP [FORWARD|REVERSE], FASTER, SLOWER, SETMODE HIGHSPEED|NORMAL, SETTIME \"DATE\", "
                    "SETVALUES \"START\" STEP REFRESH [\"STOP\"] (the animation period: start, time step and refresh "
                    "in the time unit, stop), TIMESTEP|REALTIMEOFFSET INCREASE|DECREASE|DURATION, XREALTIMEMULTIPLIER "
                    "INCREASE|DECREASE|VALUE, FRAMERATE. The animation period is set by SETVALUES, not by SETTIMEPERIOD",
                    "ACK", "NACK when the scenario has no map windows or a word or value cannot be read",
                    "ANIMATE * SETVALUES \"1 Jul 2007 00:00:00.00\" 60 0.1 \"2 Jul 2007 00:00:00.00\""),
        "ACCESSGFX": ("three ON/OFF words: the access lines, the access graphics while animating, the static graphics",
                      "ACK", "", "ACCESSGFX * ON ON OFF"),
        "ALLACCESS": ("[ELIMDUPS]", "ACK; the access between every pair of objects is computed", "", "ALLACCESS *"),
        "REMOVEALLACCESS": ("", "ACK; every access is removed", "", "REMOVEALLACCESS *"),
        "QUICKSAVE": ("[FOLDER]: the scenario and its objects are saved", "ACK", "the failure names the file",
                      "QUICKSAVE *"),
        "SETCENTRALBODY": ("BODY: the scenario's central body, such as Earth or Moon", "ACK", "NACK for a body that is "
                           "not known", "SETCENTRALBODY * Earth"),
        "BATCHGRAPHICS": ("ON|OFF: ON holds back redrawing until OFF", "ACK", "", "BATCHGRAPHICS * ON"),
        "RENAME": ("NEW-NAME", "ACK; the object has the new name", "NACK for a name that is not valid",
                   "RENAME * study2"),
        "SETGUIUNITS": ("DIMENSION UNIT: the unit the windows show, such as DISTANCE KM or ANGLE DEG", "ACK",
                        "\"PARSEC is no unit of DISTANCE; its units are ...\"", "SETGUIUNITS * DISTANCE KM"),
        "SETREPORTUNITS": ("DIMENSION UNIT: the unit reports are written in", "ACK", "as SETGUIUNITS",
                           "SETREPORTUNITS * DISTANCE M"),
        "SHOWUNITS": ("GUI|REPORT|CONNECT", "the dimensions and their units", "", "SHOWUNITS * REPORT"),
        "CONVERTDATE": ("FROM-FORMAT TO-FORMAT \"DATE\": the formats EPOCHSEC, EPOCHMIN, EPOCHHR, EPOCHDAY, GREGLCL, "
                        "GREGUTC, ZULU, GMT, JULLCL, JULUTC, YYDDD, JUL4, JULDATE, YYYYDDD, JDATEOFF, MISELAP, YYYYMMDD",
                        "the converted date", "\"'FROB' is no date format; the formats are ...\"",
                        "CONVERTDATE * GREGUTC EPOCHSEC \"1 Jul 2007 00:00:00.00\""),
        "LABEL": ("ON|OFF|TOGGLE: the labels of every object", "ACK", "\"Unrecognized parameter\"", "LABEL * ON"),
        "SUBOBJUNLOAD": ("", "ACK; the objects below the scenario are unloaded", "", "SUBOBJUNLOAD *"),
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
        "MAPATTRIBS": ("map attribute text", "ACK", "", ""),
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
        "SETSTATECART": ("PROPAGATOR \"START\" \"STOP\" STEP SYSTEM \"EPOCH\" X Y Z VX VY VZ (distance unit, and a "
                         "second)", "ACK", "as SETSTATECLASSICAL", ""),
        "SETSTATEEQUI": ("as SETSTATECLASSICAL with six equinoctial elements and a direction", "ACK",
                         "as SETSTATECLASSICAL", ""),
        "SETSTATEMSGP4": ("\"START\" \"STOP\" STEP and a mean element set", "ACK", "", ""),
        "SETSTATEFILE": ("FILE: an ephemeris file", "ACK", "the failure names the file", ""),
        "SETCONSTRAINT": ("KEYWORD VALUE...: MINELEVATION, MAXELEVATION, MINRANGE, MAXRANGE, MINALTITUDE, ... "
                          "with a value, ON or OFF", "ACK; the constraint is set", "the refused value and the range "
                          "the constraint takes", "SETCONSTRAINT */Satellite/S1 MAXRANGE 3000"),
        "GETTIMEPERIOD": ("", "\"START\", \"STOP\" of the vehicle", "", "GETTIMEPERIOD */Satellite/S1"),
        "WALKER": ("PLANES SATS-PER-PLANE SPACING RAAN-SPREAD YES|NO [NAME]: YES makes a constellation of the "
                   "satellites", "ACK; the satellites exist", "", "WALKER */Satellite/S1 6 4 1 360 YES walk"),
        "SETCOLOR": ("COLOUR [LABEL|MARKER|GROUNDTRACK|SWATH]", "ACK", "\"nocolour is no colour\"",
                     "SETCOLOR */Satellite/S1 red"),
        "MARKER": ("POINT|PLUS|STAR|CIRCLE|X|SQUARE|CUSTOM FILE", "ACK", "\"HEXAGON is no marker style\"",
                   "MARKER */Satellite/S1 STAR"),
        "LABEL": ("ON|OFF|TOGGLE", "ACK", "\"Unrecognized parameter\"", "LABEL */Satellite/S1 ON"),
        "RENAME": ("NEW-NAME", "ACK", "NACK for a name that is not valid", "RENAME */Satellite/S1 S2"),
        "SWATH": ("[HALF-ANGLE [EDGE|FILLED]]", "ACK", "", "SWATH */Satellite/S1 15 EDGE"),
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
        "SETCONSTRAINT": ("KEYWORD VALUE...", "ACK", "the refused value and the range", ""),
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
        "AUTORECOMPUTEOFF": ("", "ACK; changes wait for COMPUTEACCESSES", "", "AUTORECOMPUTEOFF */CoverageDefinition/band"),
        "AUTORECOMPUTEON": ("", "ACK; changes recompute the coverage", "", "AUTORECOMPUTEON */CoverageDefinition/band"),
        "AUTORECOMPUTE": ("ON|TRUE|YES|OFF|FALSE|NO", "ACK", "NACK for another word", "AUTORECOMPUTE */CoverageDefinition/band OFF"),
        "CLEARACCESSES": ("", "ACK; the computed accesses are cleared", "", "CLEARACCESSES */CoverageDefinition/band"),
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
                    "another system", "SETPOSITION */Satellite/S1 ECF \"1 Jul 2007 00:00:00.00\" 7000000 0 0 0 7500 0"),
    "SETPOSITIONECF": (_SETPOS % "position and velocity in the body-fixed frame, in the distance unit", "ACK",
                       "as SETPOSITION", "SETPOSITIONECF */Satellite/S1 \"1 Jul 2007 00:01:00.00\" 7000000 450000 0 0 7500 0"),
    "SETPOSITIONECI": (_SETPOS % "inertial position and velocity, in the distance unit", "ACK", "as SETPOSITION",
                       "SETPOSITIONECI */Satellite/S1 \"1 Jul 2007 00:02:00.00\" 7000000 900000 0 0 7500 0"),
    "SETPOSITIONB1950": (_SETPOS % "position and velocity in the B1950 frame, in the distance unit", "ACK",
                         "as SETPOSITION", "SETPOSITIONB1950 */Satellite/S1 \"1 Jul 2007 00:03:00.00\" 7000000 0 0 0 7500 0"),
    "SETPOSITIONSAOECI": (_SETPOS % "position and velocity in the SAO inertial frame, in the distance unit", "ACK",
                          "as SETPOSITION",
                          "SETPOSITIONSAOECI */Satellite/S1 \"1 Jul 2007 00:04:00.00\" 7000000 0 0 0 7500 0"),
    "SETPOSITIONLLA": (_SETPOS % "latitude and longitude (degrees), altitude (distance unit), then the three rates "
                       "per second", "ACK", "as SETPOSITION",
                       "SETPOSITIONLLA */Satellite/S1 \"1 Jul 2007 00:05:00.00\" 10 20 500000 0.06 0 0"),
    "PRUNE": ("[STEP [KEEP]] [ATTITUDE]: thins the points fed by SETPOSITION to one every STEP (time unit, "
              "default 60 s), keeping the last KEEP points (default 20); ATTITUDE thins the attitude table too",
              "ACK", "", "PRUNE */Satellite/S1 120 5"),
})
MORE.setdefault("DisplayTimes", {}).update({
    "CLEARDSPINTERVALS": ("", "ACK; the object's display intervals are gone", "",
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
    "GETDSPFLAG": ("", "the display mode: INTERVAL, ALWAYSON, ALWAYSOFF or ACCESS", "", "GETDSPFLAG */Satellite/S1"),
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
                  "highlights and interval displays of every access of the object", "ACK",
                  "NACK with fewer than three words", "ACCESSGFX */Facility/Station ON OFF ON"),
})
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
    "SUBOBJUNLOAD": ("", "ACK; every object below it, except accesses, is removed", "", "SUBOBJUNLOAD PATH"),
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
mask under it, export its accesses to CSV, compute coverage of the band 30N-60N, and export
the link budget of an X-band downlink.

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
```

A graph is saved with `GRAPH */Satellite/tle-28057 SAVEAS "Altitude" altitude.png`, with or
without a display (PNG for a name ending in `.png`, PDF for `.pdf`). No command saves a map
picture yet.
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
            if not a:
                continue
            path = "/" if g == "Application" else "*" if g == "Scenario" else "PATH"
            usage = ("%s %s %s" % (w, path, a)).replace("`", "")
            out.append("{%s, %s, %s}," % (q(w), q(classes), q(usage)))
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
