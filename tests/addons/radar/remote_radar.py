#!/usr/bin/env python3
"""The radar commands over a real connection, with remote_client.py's program and helpers;
what each command changed is read back from the radar file a SAVE writes, and a refused
command must leave that file as it was.

Usage: remote_radar.py PYX_BINARY SOURCE_DATA_DIR [CASE...]
"""
import os, re, signal, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "remote"))
import remote_client as rc  # noqa: E402
from remote_client import reply  # noqa: E402

rc.CASES.clear()
case = rc.case
C = 299792458.0
R1 = b"*/Facility/f1/Radar/r1"
R2 = b"*/Facility/f2/Radar/r2"


def session(p):
    return rc.session(p, b"NEW / Scenario sc", b"NEW / */Facility f1", b"NEW / */Facility/f1/Radar r1",
                      b"NEW / */Facility f2", b"NEW / */Facility/f2/Radar r2")


class Saver:
    def __init__(self, p, ok):
        self.p, self.ok, self.n = p, ok, 0

    def __call__(self, obj=R1):
        self.n += 1
        d = os.path.join(self.p.tmp, "saved%d" % self.n)
        os.makedirs(d)
        self.ok(b"SAVE / " + obj + b" " + d.encode())
        name = obj.decode().rsplit("/", 1)[1]
        return open(os.path.join(d, name + ".rd")).read()


def section(text, name):
    m = re.search(r"BEGIN %s\n(.*?)\n\s*END %s\n" % (name, name), text, re.S)
    assert m, (name, text[:3000])
    return m.group(1)


def field(text, sect, key):
    m = re.search(r"^\s*%s\s+(.+?)\s*$" % re.escape(key), section(text, sect), re.M)
    assert m, (sect, key, section(text, sect))
    return m.group(1)


def num(text, sect, key, index=0):
    return float(field(text, sect, key).split()[index])


def close(a, b, rel=1e-6):
    return abs(a - b) <= rel * max(abs(b), 1e-300)


@case
def radar_commands(p):
    s, ok = session(p)
    save = Saver(p, ok)
    # the connection's distance in km, the object's frequency in GHz, small distance in mm,
    # small time in microseconds and temperature in kelvin
    for c in [b"SETUNITS / km", b"SETGUIUNITS */ FREQUENCY GHZ", b"SETGUIUNITS */ SMALLDISTANCE MM",
              b"SETGUIUNITS */ SMALLTIME USEC", b"SETGUIUNITS */ TEMPERATURE K"]:
        ok(c)
    ig = os.path.join(p.tmp, "pulses.ig")
    with open(ig, "w") as f:
        f.write("pyx.v.4.0\nBEGIN IntegrationGain\nBEGIN PulseData\nNUMPOINTS 3\nINTERPOLATE Yes\n"
                "GAINDATA\n1 0.0\n2 2.8\n10 9.5\nEND GAINDATA\nEND PulseData\nEND IntegrationGain\n")
    noise = os.path.join(p.tmp, "noise.dat")
    with open(noise, "w") as f:
        f.write("# elevation K\nNUMBEROFPOINTS 3\n0 300\n45 100\n90 50\n")
    fifo = os.path.join(p.tmp, "noise.fifo")
    os.mkfifo(fifo)  # a peer's name of a pipe is no file to read: refused, never opened
    lam3 = C / 3e9
    S, T, A, O, G = "System", "SearchTrack", "SAR", "Options", "Graphics"
    # (command, answer, checks on the saved radar file after it)
    table = [
        (b"SETRDRDEFN %s MONOSTATIC 50 FREQ 3", b"ACK",
         [(S, "PeakPower", 50.0), (S, "Wavelength", lam3), (S, "FreqMode", 1), (T, "UnambigVel", 1000 * lam3 / 4)]),
        (b"SETRDRDEFN %s MONOSTATIC 50 FREQ", b"NACK", []),
        (b"SETRDRDEFN %s MONOSTATIC 50 HERTZ 3", b"NACK", []),
        (b"SETRDRDEFN %s MONOSTATIC 40 WAVE 100", b"ACK", [(S, "Wavelength", 0.1), (S, "FreqMode", 0)]),
        (b"SETRDRDEFN %s BISTATIC */Facility/f1/Radar/r1", b"NACK", []),
        (b"SETRDRDEFN %s BISTATIC */Facility/none/Radar/x", b"NACK", []),
        (b"SETRDRDEFN %s SIDEWAYS", b"NACK", []),
        (b"SETRDRSYSTEM %s TRANSLINELOSS 2", b"NACK", []),
        (b"SETRDRSYSTEM %s TRANSLINELOSS -2", b"ACK", [(S, "RcvTranLineLoss", -2.0)]),
        (b"SETRDRSYSTEM %s ANTOHMICLOSS -101", b"NACK", []),
        (b"SETRDRSYSTEM %s ANTOHMICLOSS -1", b"ACK", [(S, "AntennaOhmicLoss", -1.0)]),
        (b"SETRDRSYSTEM %s NOISEFIGURE 2.5", b"ACK", [(S, "NoiseFigure", 2.5)]),
        (b"SETRDRSYSTEM %s TRANSLINETEMP 300", b"ACK", [(S, "RcvTranLineTemp", 300.0)]),
        (b"SETRDRSYSTEM %s ANTTEMP 250", b"ACK", [(S, "AntennaThermalTemp", 250.0)]),
        (b"SETRDRSYSTEM %s FLUXCAPACITY 1", b"NACK", []),
        (b"SETRDRSEARCHTRACK %s OFF", b"ACK", [(T, "Enabled", "No")]),
        # a keyword missing: nothing of the command is kept, not even the mode it names
        (b"SETRDRSEARCHTRACK %s FIXEDPRF", b"NACK", []),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF PRF 0.000002", b"ACK",
         [(T, "Enabled", "Yes"), (T, "Mode", 0), (T, "SubMode", 0), (T, "PRF", 2000.0), (T, "UnambigRng", C / 4000)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF UNAMBRANGE 100", b"ACK",
         [(T, "SubMode", 1), (T, "UnambigRng", 1e5), (T, "PRF", C / 2e5)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF UNAMBVELOCITY 0.01", b"ACK",
         [(T, "SubMode", 2), (T, "UnambigVel", 10.0), (T, "PRF", 400.0)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF PULSEWIDTH 0.000001", b"ACK",
         [(T, "PulseWidthMode", 0), (T, "PulseWidth", 1e-6), (T, "DutyFactor", 4e-4)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF DUTYFACTOR 0.01", b"ACK",
         [(T, "PulseWidthMode", 1), (T, "DutyFactor", 0.01), (T, "PulseWidth", 0.01 / 400)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF MLCFILTER 0.005", b"ACK", [(T, "MLCFilter", "Yes"), (T, "MLCFilterBW", 5.0)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF MLCFILTER OFF", b"ACK", [(T, "MLCFilter", "No"), (T, "MLCFilterBW", 5.0)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF SLCFILTER 0.002", b"ACK", [(T, "SLCFilter", "Yes"), (T, "SLCFilterBW", 2.0)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF GOALSNR 13", b"ACK", [(T, "IntGainMode", 0), (T, "IntGainGoalVal", 13.0)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF FIXEDPULSE 0", b"NACK", []),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF FIXEDPULSE 2.5", b"NACK", []),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF FIXEDPULSE 8", b"ACK", [(T, "IntGainMode", 1), (T, "IntGainGoalVal", 8, 1)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF CONSTANTEFF 0.8", b"ACK", [(T, "IntGainFlag", 1), (T, "IntGainVal", 0.8)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF EXPONENT 0.9", b"ACK", [(T, "IntGainFlag", 2), (T, "IntGainExp", 0.9)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF GAINFILE " + os.path.join(p.tmp, "none.ig").encode(), b"NACK", []),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF GAINFILE " + p.tmp.encode(), b"NACK", []),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF GAINFILE " + ig.encode(), b"ACK",
         [(T, "IntGainFlag", 3), (T, "IntGainFile", ig)]),
        (b"SETRDRSEARCHTRACK %s FIXEDPRF PERFECTINT", b"ACK", [(T, "IntGainFlag", 0)]),
        (b"SETRDRSEARCHTRACK %s CONTINUOUS PRF 5", b"NACK", []),
        (b"SETRDRSEARCHTRACK %s CONTINUOUS FIXEDTIME 2", b"ACK",
         [(T, "Mode", 1), (T, "IntGainMode", 1), (T, "IntGainGoalVal", 2.0, 2)]),
        (b"SETRDRSEARCHTRACK %s CONTINUOUS GOALSNR 11", b"ACK", [(T, "IntGainMode", 0), (T, "IntGainGoalVal", 11.0)]),
        (b"SETRDRSEARCHTRACK %s SIDEWAYS", b"NACK", []),
        (b"SETRDRSAR %s FIXEDAZIRES 0.02", b"ACK", [(A, "Enabled", "Yes"), (A, "SARMode", 0), (A, "AzimuthResolution", 20.0)]),
        (b"SETRDRSAR %s FIXEDINTTIME 3", b"ACK", [(A, "SARMode", 1), (A, "IntegrationTime", 3.0)]),
        (b"SETRDRSAR %s PULSEREP 0.000003", b"ACK", [(A, "PRFMode", 0), (A, "PRF", 3000.0), (A, "UnambigRng", C / 6000)]),
        (b"SETRDRSAR %s UNAMBRANGE 50", b"ACK", [(A, "PRFMode", 1), (A, "UnambigRng", 5e4), (A, "PRF", C / 1e5)]),
        (b"SETRDRSAR %s BANDWIDTH 0.2", b"ACK",
         [(A, "RangeResMode", 1), (A, "Bandwidth", 2e8), (A, "RangeResolution", 1.2 * C / 4e8)]),
        (b"SETRDRSAR %s RANGERES 0.005", b"ACK",
         [(A, "RangeResMode", 0), (A, "RangeResolution", 5.0), (A, "Bandwidth", 1.2 * C / 10)]),
        (b"SETRDRSAR %s PULSECOMP 500", b"ACK", [(A, "PCRMode", 0), (A, "PulseCompRatio", 500.0)]),
        (b"SETRDRSAR %s PULSEWIDTH 10", b"ACK", [(A, "PCRMode", 1), (A, "Pulsewidth", 1e-5)]),
        (b"SETRDRSAR %s SCENEDEPTH 10", b"ACK", [(A, "PCRMode", 2)]),
        (b"SETRDRSAR %s CHIRPRATE 1e13", b"ACK", [(A, "PCRMode", 3), (A, "RangeChirp", 1e13)]),
        (b"SETRDRSAR %s IFBANDWIDTH 0.05", b"ACK", [(A, "IFBandwidth", 5e7)]),
        (b"SETRDRSAR %s AZIBROAD 1.5", b"ACK", [(A, "AzBroadFactor", 1.5)]),
        (b"SETRDRSAR %s RANGEBROAD 1.3", b"ACK", [(A, "RngBroadFactor", 1.3)]),
        (b"SETRDRSAR %s NOISERATIO -25", b"ACK", [(A, "MultNoiseRatio", -25.0)]),
        (b"SETRDRSAR %s NOISERATIO", b"NACK", []),
        (b"SETRDRSAR %s SIDEWAYS 1", b"NACK", []),
        (b"SETCONSTRAINT %s MINSNR 10", b"ACK", []),
        (b"SETCONSTRAINT %s MINELEVATION 5", b"ACK", []),
        (b"SETCONSTRAINT %s FROB 1", b"NACK", []),
        (b"SETCONSTRAINT %s MINSNR loud", b"NACK", []),
        (b"SETCONSTRAINT %s MAXSNR", b"NACK", []),
        (b"SETRDROPTIONS %s EARTHRFI OFF", b"ACK", [(O, "EarthNoise", "Off")]),
        (b"SETRDROPTIONS %s SUNRFI ON", b"ACK", [(O, "SunNoise", "On")]),
        (b"SETRDROPTIONS %s RAINMODEL ON 0.5", b"ACK", [(O, "RainModel", "On"), (O, "OutagePercent", 0.5)]),
        (b"SETRDROPTIONS %s RAINMODEL MAYBE", b"NACK", []),
        (b"SETRDROPTIONS %s NOISETEMP ON " + os.path.join(p.tmp, "none.dat").encode(), b"NACK", []),
        (b"SETRDROPTIONS %s NOISETEMP ON " + fifo.encode(), b"NACK", []),
        (b"SETRDROPTIONS %s NOISETEMP ON", b"NACK", []),
        (b"SETRDROPTIONS %s NOISETEMP ON " + noise.encode(), b"ACK", [(O, "AntennaNoiseFile", noise)]),
        (b"SETRDROPTIONS %s NOISETEMP OFF", b"ACK", [(O, "AntennaNoiseFile", noise)]),
        (b"SETRDROPTIONS %s NOISETEMP ON CALCULATED", b"ACK", []),
        (b"SETRDROPTIONS %s MODELS ITUMETHOD", b"ACK", [("Refraction", "RefractionModel", "ITU Method")]),
        (b"SETRDROPTIONS %s MODELS EARTHRADIUS", b"ACK", [("Refraction", "RefractionModel", "4/3 Earth Radius Method")]),
        (b"SETRDROPTIONS %s MODELS FLAT", b"NACK", []),
        (b"SETRDROPTIONS %s WINDRFI ON", b"NACK", []),
        (b"SETRDRGAINLOSS %s amp 3 cable -1", b"ACK", [(S, "NumPostXmtGainLoss", 2)]),
        (b"SETRDRGAINLOSS %s lonely", b"NACK", []),
        (b"SETRDRGAINLOSS %s amp loud", b"NACK", []),
        (b"SETRDRGFX %s RADARTARGET 5", b"ACK", [(G, "LineColor", 5)]),
        (b"SETRDRGFX %s XMTTARGET ON 3 DOTTED 2", b"NACK", []),
        (b"SETRDRGFX %s RADARTARGET", b"NACK", []),
    ]
    last = save()
    for row in table:
        cmd, want, checks = row
        ok(cmd.replace(b"%s", R1), want)
        text = save()
        if want == b"NACK":
            assert text == last, ("a refused command changed the radar", cmd)
        for chk in checks:
            sect, key, value = chk[0], chk[1], chk[2]
            index = chk[3] if len(chk) > 3 else 0
            if isinstance(value, str):
                assert field(text, sect, key) == value, (cmd, key, field(text, sect, key))
            else:
                assert close(num(text, sect, key, index), value), (cmd, key, num(text, sect, key, index), value)
        last = text
    # both constraint words reached their setters
    assert "AntennaNoiseFile" not in section(last, O), section(last, O)
    assert "SarSNR" in last and "ElevationAngle" in last, last[-3000:]
    # each refused constraint says why and names its keyword (in the shared setters' form)
    for text in ("Unrecognized parameter:  FROB for SETCONSTRAINT", "Invalid value:  MINSNR for SETCONSTRAINT",
                 "Missing parameter:  MAXSNR for SETCONSTRAINT"):
        assert text in p.stderr(), (text, p.stderr()[-2000:])
    # SAR off keeps every SAR value
    sar = section(last, A)
    ok(b"SETRDRSAR " + R1 + b" OFF")
    off = save()
    assert field(off, A, "Enabled") == "No"
    assert section(off, A).replace("Enabled\t\tNo", "Enabled\t\tYes") == sar, (sar, section(off, A))
    ok(b"SETRDRGAINLOSS " + R1 + b" CLEARALL")
    assert "NumPostXmtGainLoss" not in save()

    # bistatic: another monostatic radar only; the transmitter's lines on a bistatic radar
    ok(b"SETRDRDEFN " + R2 + b" BISTATIC */Facility/f1/Radar/r1")
    t2 = save(R2)
    assert field(t2, S, "Monostatic") == "No" and field(t2, S, "BistaticXmtr").endswith("Facility/f1/Radar/r1"), t2
    before = save()
    ok(b"SETRDRDEFN " + R1 + b" BISTATIC */Facility/f2/Radar/r2", b"NACK")
    assert save() == before
    ok(b"SETRDRGFX " + R2 + b" XMTTARGET ON 3 DOTTED 2")
    ok(b"SETRDRGFX " + R2 + b" XMTRECEIVER ON 4 LONGDASH 3")
    ok(b"SETRDRGFX " + R2 + b" XMTRECEIVER ON 4 WAVY 3", b"NACK")
    g2 = save(R2)
    assert [field(g2, G, k) for k in ("ShowXmtTgt", "XmtTgtColor", "XmtTgtStyle")] == ["Yes", "3", "2"], g2
    assert [field(g2, G, k) for k in ("XmtRdrColor", "XmtRdrStyle")] == ["4", "4"] and close(num(g2, G, "XmtRdrWidth"), 3)
    ok(b"SETRDRGFX " + R2 + b" XMTTARGET OFF")
    assert field(save(R2), G, "ShowXmtTgt") == "No"
    # back to monostatic: no transmitter is kept
    ok(b"SETRDRDEFN " + R2 + b" MONOSTATIC 40 WAVE 100")
    t2 = save(R2)
    assert field(t2, S, "Monostatic") == "Yes" and "BistaticXmtr" not in t2, t2
    ok(b"RENAME " + R1 + b" bad.name", b"NACK")
    ok(b"RENAME " + R1 + b" r9")
    ok(b"DOESOBJEXIST / */Facility/f1/Radar/r9")
    assert reply(s, "DOESOBJEXIST") == b"1"
    ok(b"ZEPCONTROL / PING", b"Pyx is aliveACK")


if __name__ == "__main__":
    signal.alarm(600)
    sys.exit(rc.main())
