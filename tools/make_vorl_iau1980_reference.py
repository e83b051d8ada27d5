#!/usr/bin/python3
"""The numerical propagator's IAU 1980 Earth (the orientation the orbit-determination engine
chooses) from Debian's python3-erfa, into tests/data/vorl/erfa_earth_iau1980.txt, one line
per TAI instant:

  tai NP[9] RNP[9]
  NP  = numat(obl80, nut80) pmat76 at TT             J2000 to true of date
  RNP = R3(gmst82(UT1) + dpsi cos(obl80 + deps)) NP  J2000 to Earth-fixed, no polar motion

with UT1 = UTC - 0.216 s, what the propagator takes where no Earth orientation file covers
the date. The apparent sidereal angle is the one the orbit-determination truth
(tools/od/od_sim.py) turns its stations with. Row-major matrices.

usage: make_vorl_iau1980_reference.py [OUTPUT]
Run once by hand; the tests read the table and never need Python.
"""
import os
import sys

import warnings

import erfa
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "vorl", "erfa_earth_iau1980.txt")
UNIX_JD = 2440587.5

# TAI seconds since 1970: spread over the ephemeris years, J2000 itself, and the day of the
# orbit-determination truth (1 Jul 2007 12:00 UTC and six hours on)
INSTANTS = (1.0e8, 3.0e8, 6.3e8, 7.7e8, 946727967.816, 946771200.0, 1.2e9, 1183291233.0, 1183312833.0,
            1.5e9, 1.7e9, 1.85e9)


def main():
    # erfa calls years past its leap-second table dubious; the system's table ends alike
    warnings.simplefilter("ignore", erfa.ErfaWarning)
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    lines = ["# TAI seconds since 1970, NP[9], RNP[9] (python3-erfa %s; UT1 = UTC - 0.216 s)" % erfa.__version__]
    for tai in INSTANTS:
        # TAI - UTC at the instant (none of them lies within a minute of a leap second)
        y, mo, d, fd = erfa.jd2cal(UNIX_JD, tai / 86400.0)
        dat = erfa.dat(y, mo, d, fd)
        tt1, tt2 = UNIX_JD, (tai + 32.184) / 86400.0
        ut1, ut2 = UNIX_JD, (tai - dat - 0.216) / 86400.0
        P = erfa.pmat76(tt1, tt2)
        dpsi, deps = erfa.nut80(tt1, tt2)
        eps0 = erfa.obl80(tt1, tt2)
        NP = erfa.numat(eps0, dpsi, deps) @ P
        gast = erfa.gmst82(ut1, ut2) + dpsi * np.cos(eps0 + deps)
        RNP = erfa.rz(gast, np.eye(3)) @ NP
        lines.append("%.6f %s %s" % (tai, " ".join("%.17g" % v for v in NP.reshape(9)),
                                     " ".join("%.17g" % v for v in RNP.reshape(9))))
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


main()
