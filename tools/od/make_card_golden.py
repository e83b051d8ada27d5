#!/usr/bin/python3
"""Golden lines of the engine input cards, printed with Python's own %-formatting from the
cards' print formats and the values the card test passes; the output is pasted into
tests/addons/od/QoODCardsTest.cpp. Run once by hand."""

def e(v, w, p):  # the exponent fields: at least two exponent digits, right-aligned
    return "%*.*e" % (w, p, v)

L = "050102030405.5000000"   # 2 Jan 2005 03:04:05.5 in the long form
S = "050102030405.50"        # short form
T = "0501020304006"         # 2 Jan 2005 03:04:06 in the bias-stop form
B20 = " " * 20
rows = [
    ("PASS", "PASS                          %10.3f\n" % 1800.0),
    ("MAXOBS", "MAXOBS%8d   %7d%6d          %6d              %6d\n" % (1000, 168, 1000, 300, 9960)),
    ("DATA", "DATA        %2d  %1d\n" % (1, 7)),
    ("DELETE", "%6s%8d%1d%2d%7d%6d          %20s%20s\n" % ("DELETE", 0, 1, 0, 0, 0, "", "")),
    ("SELECT", "%6s%8d%1d%2d%7d%6d          %20s%20s\n" % ("SELECT", 101, 1, 51, 5, 0, L, L)),
    ("DELAY", "DELAY %8d%3d%7d%20.8f%15s%13.1f%8.3f\n" % (101, 0, 0, 0.0, e(0.001, 15, 9), 0.0, 0.0)),
    ("EARTH", "EARTH %1d%1d%1d     %3d%3d    %20.3f%15.3f%13.6f\n" % (0, 0, 0, 12, 12, 398600441800000.0, 6378137.0, 298.257223563)),
    ("EARTHSIG", "EARTH %1d%1d%1d     %3d%3d    %20.3f%15.3f%13.3f\n" % (0, 0, 1, 12, 12, 1.5e9, 0.0, 0.0)),
    ("H2LOVE", "H2LOVE                  %20.8f%15.3f\n" % (0.609, 0.0)),
    ("L2LOVE", "L2LOVE                  %20.8f%15.3f\n" % (0.0852, 0.0)),
    ("OBSVU", "OBSVU %1d%1d            %4d\n" % (0, 0, 1)),
    ("PLANET", "PLANET   %1d%04d\n" % (1, 301)),
    ("PRNTVU", "PRNTVU%2d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d%1d\n" % (61, 2, 1, 0, 0, 2, 2, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0)),
    ("SMATRX", "SMATRX  %1d               %20.8f\n" % (1, -1.0)),
    ("TERMVU", "TERMVU  %1d%1d%1d%1d%1d%1d%1d%1d%1d%1d\n" % (1, 2, 2, 1, 2, 1, 1, 2, 2, 1)),
    ("TIDES", "".join("TIDES %2d                %20.8f%15.3f\n" % r for r in ((20, 0.3, 0.0), (21, 0.0, 0.0), (30, 0.0, 0.0)))),
    ("VLIGHT", "VLIGHT                  %20.8f%15.3f%13.6f\n" % (0.0, 299792458.0, 0.0)),
    ("VOPTIM", "VOPTIM%1d %2d%4d%3d%3d%2d                                                  %8.1f \n" % (0, 9, 1000, 31, 440, 80, 20000.0)),
    ("ENDGLB", "ENDGLB%02d%1d%1d%1d%1d\n" % (2, 1, 9, 1, 3)),
    ("STAPOS", "STAPOS%1d%1d%1d %4d%3d%3d%4d%20.8f%15.3f%13.1f%8.2f\n" % (0, 1, 0, 50, 2, 20, 1800, 0.0, 0.0, 0.0, 0.0)),
    ("ELCUTOFF", "ELCUTOFF            %15.6f\n" % 10.0),
    ("ADJUSTED", "ADJUSTED%1d           %15.6f%15.6f%15.6f\n" % (0, 1.0, 2.0, 3.0)),
    ("REFSYS", "REFSYS%2d%1d%1d%2d        %20s\n" % (19, 4, 9, 0, L)),
    ("SATPAR", "SATPAR%1d%1d %1d%4d%3d%7d%20.8f%15.3f\n" % (0, 0, 0, 0, 12, 5, 1.0, 500.0)),
    ("EPOCH", "EPOCH               %20s%20s%20s\n" % (L, L, B20)),
    ("ELEMS1", "ELEMS1%1d%1d  %04d      %20.8f%20.8f%20.8f\n" % (1, 0, 300, 7000000.125, -1.5, 2.25)),
    ("ELEMS2", "ELEMS2              %20.8f%20.8f%20.8f\n" % (1.0, -7500.5, 0.001)),
    ("ACCEL", "ACCEL%1d%1d%1d         %7d%20s%15s%13s\n" % (1, 1, 1, 5, e(1e-6, 20, 8), S, e(1e-7, 13, 1))),
    ("ACCEL0", "ACCEL%1d%1d%1d         %7d%20s               %13s\n" % (2, 3, 0, 5, e(-2e-6, 20, 8), e(0.0, 13, 1))),
    ("DRAG", "DRAG   %1d         %7d%20.8f               %13s\n" % (0, 5, 2.3, e(0.5, 13, 7))),
    ("SOLRAD", "SOLRAD %1d         %7d%20.8f               %13s\n" % (0, 5, 1.5, e(0.0, 13, 7))),
    ("ORBFIL", "ORBFIL%1d%1d%2d%1d%1d     %7d%20s%15s%13.1f\n" % (2, 0, 21, 0, 0, 5, L, S, 60.0)),
    ("ORBTVU", "ORBTVU%1d%1d%1d%1d       %7d%20s%15s%13.3f\n" % (0, 0, 0, 1, 5, L, S, 60.0)),
    ("RESIDU", "RESIDU%1d%1d\n" % (0, 0)),
    ("STEP", "STEP      %2d%2d   %7d%20.8f%15.3f\n" % (11, 11, 5, 60.0, 60.0)),
    ("EDIT", "EDIT  %1d%1d                %20.8f%15.3f             %8.2f\n" % (0, 0, 3.5, 200.0, 0.02)),
    ("SIGMA", "SIGMA %8d%1d%2d%7d      %10.8f          %10.8f\n" % (101, 0, 51, 5, 5.0, 10.0)),
    ("PBIAS", "%6s%8d%3d%7d%20.8f%15s%13s%8.6f\n" % ("PBIAS ", 101, 51, 0, 20.0, S, T, 5.0)),
    ("MBIAS", "%6s%8d%3d%7d%20.8f%15s%13s%8.6f\n" % ("MBIAS ", 101, 151, 0, 0.5, S, T, 0.1)),
    ("MBIAS1", "%6s        %3d       %20.8f%15s%13s%8.6f\n" % ("MBIAS1", 57, 1.0, S, T, 0.2) + "%6s%8d\n" % ("MBIAS2", 101)),
    ("TBIAS", "%6s%8d%3d%7d%20.8f%15s%13s%8.6f\n" % ("MBIAS ", 101, 900, 0, 0.001, S, T, 0.0001)),
]
for name, text in rows:
    print('    {"%s", %s},' % (name, '"' + text.replace("\n", "\\n") + '"'))
