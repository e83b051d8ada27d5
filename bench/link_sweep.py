#!/usr/bin/python3
"""The link budget's printed values over a sweep: every "Link Information" row of a day's
access between a LEO satellite and a facility, for five modulations on simple, medium and
complex transmitters, each to four receivers (simple with an autoscaled and with a fixed
bandwidth, medium with the rain model, complex with Sun and Earth noise), and both hops of
chains from a second facility's uplink through the satellite's simple, medium and complex
re-transmitters to each receiver. Two builds that should print the same budget give
byte-identical files:

  /usr/bin/python3 link_sweep.py PYX DATA_HOME OUT [bits]

PYX is the program, DATA_HOME the folder holding PyxData. OUT receives the reports, in the
rows' own formats, or with "bits" every value to 17 digits."""
import os
import shutil
import subprocess
import sys
import tempfile

ROWS = [
    ("Xmtr Power", "%.3f", 9), ("Xmtr Gain", "%.3f", 6), ("EIRP", "%.3f", 9),
    ("IBO", "%.3f", 6), ("OBO", "%.3f", 6), ("Xmtr Azimuth", "%.3f", 3),
    ("Xmtr Elevation", "%.3f", 3), ("Range", "%.3f", 0), ("Free Space Loss", "%.3f", 6),
    ("Atmos Loss", "%.3f", 6), ("Rain Loss", "%.3f", 6), ("Prop Loss", "%.3f", 6),
    ("Rcvr Azimuth", "%.3f", 3), ("Rcvr Elevation", "%.3f", 3),
    ("Rcvd. Frequency", "%.9f", 10), ("Rcvd. Iso. Power", "%.3f", 9),
    ("Flux Density", "%.3f", 6), ("Rcvr Gain", "%.3f", 6), ("Tatmos", "%.3f", 6),
    ("Train", "%.3f", 6), ("Tsun", "%.3f", 6), ("Tearth", "%.3f", 6), ("Tantenna", "%.3f", 6),
    ("Tequivalent", "%.3f", 6), ("g/T", "%.3f", 6), ("C/No", "%.3f", 6),
    ("C/No Tot.", "%.3f", 6), ("Bandwidth", "%.6f", 10), ("C/N", "%.3f", 6),
    ("C/N Tot.", "%.3f", 6), ("Eb/No", "%.3f", 6), ("Eb/No Tot.", "%.3f", 6),
    ("BER", "%.3e", 6), ("BER Tot.", "%.3e", 6), ("log(BER)", "%.3f", 6),
    ("log(BER) Tot.", "%.3f", 6)]


def element(name, fmt, unit, indep=False):
    lines = ["BEGIN Element", f"\tName\t\tLink Information-{name}"]
    if indep:
        lines += ["\tIsIndepVar\t\tYes"]
    lines += ["\tIndepVarName\t\tTime", f"\tTitle\t\t{name}", "\tService\t\tLinkInfo",
              f"\tElement\t\t{name}"]
    if fmt:
        lines += [f"\tFormat\t\t{fmt}"]
    lines += ["\tDataType\t\t0", f"\tUnitType\t\t{unit}", "\tUseScenUnits\t\tYes",
              "END Element", ""]
    return "\n".join(lines)


def style(bits, cls="Access", hops=("",)):
    names = [(n + h, f, u) for h in hops for n, f, u in ROWS]
    out = ["pyx.v.4.0", "", "BEGIN ReportStyle", "Name\t\tLink Sweep", "",
           "BEGIN ClassId", f"\tClass\t\t{cls}", "END ClassId", "", "BEGIN Header",
           "\tStyleType\t\t0", "\tTitle\t\tLink Sweep", "\tDate\t\tNo", "\tName\t\tYes",
           "\tNumSections\t\t1", "END Header", "", "BEGIN Section", "\tName\t\tSection 1",
           f"\tClassName\t\t{cls}", "\tNameInTitle\t\tNo", "\tExpandMethod\t\t0",
           "\tPropMask\t\t2", "\tShowIntervals\t\tNo", "\tNumIntervals\t\t0", "\tNumLines\t\t1",
           "", "BEGIN Line", "\tName\t\tLine 1", f"\tNumElements\t\t{len(names) + 1}", ""]
    out.append(element("Time", None, 2, True))
    for name, fmt, unit in names:
        out.append(element(name, "%.17g" if bits else fmt, unit))
    out += ["END Line", "END Section", "END ReportStyle", ""]
    return "\n".join(out)


def commands():
    sat, fac = "*/Satellite/s1", "*/Facility/f"
    c = ["NEW / Scenario sc1", 'SETEPOCH */ "1 Jul 2026 00:00:00.00"',
         'SETTIMEPERIOD */ "1 Jul 2026 00:00:00.00" "2 Jul 2026 00:00:00.00"',
         "SETUNITS / km", "SETUNITS / EPOCHSEC", "SETREPORTUNITS */ DATE EPOCHSEC",
         "NEW / */Facility f", "NEW / */Satellite s1",
         f'SETSTATECLASSICAL {sat} TwoBody "0" "86400" 60 J2000 "0" 7000 0.001 56 0 30 10']
    rx = {"rs": "SIMPLE 5 AUTO NONE", "rb": "SIMPLE 12 8 RIGHTHAND",
          "rm": "MEDIUM 30 2.5 AUTO LINEAR", "rc": "COMPLEX 1.8 AUTO RIGHTHAND"}
    for name, props in rx.items():
        c += [f"NEW / {fac}/Receiver {name}", f"SETRCPROPS {fac}/Receiver/{name} {props}",
              f"SETRCGAINLOSS {fac}/Receiver/{name} PRERECEIVE Pre -0.5"]
    c += [f"SETRCOPTIONS {fac}/Receiver/rm RAINMODEL ON 0.1",
          f"SETRCOPTIONS {fac}/Receiver/rc SUNRFI ON",
          f"SETRCOPTIONS {fac}/Receiver/rc EARTHRFI ON"]
    tx = []
    for mod in ("BPSK", "QPSK", "FSK", "DPSK", "NFSK"):
        for model, props in (("s", "SIMPLE 2.25 12 2000"), ("m", "MEDIUM 2.25 3 7 5000"),
                             ("c", "COMPLEX 8.4 10 20000")):
            name = f"t{model}{mod.lower()}"
            tx.append(name)
            c += [f"NEW / {sat}/Transmitter {name}",
                  f"SETXMPROPS {sat}/Transmitter/{name} SOURCE {props} {mod}",
                  f"SETXMGAINLOSS {sat}/Transmitter/{name} Post -1"]
    for t in tx:
        for r in rx:
            c.append(f'GETREPORT {sat}/Transmitter/{t} "Link Sweep" {fac}/Receiver/{r} '
                     '"0" "86400" 10')
    # chains: an uplink from a second facility to the satellite's receiver, re-transmitted
    up = "*/Facility/g"
    c += ["NEW / */Facility g", f"SETPOSITION {up} Geodetic 10 5 0", f"NEW / {up}/Transmitter up",
          f"SETXMPROPS {up}/Transmitter/up SOURCE MEDIUM 2.1 30 10 5000 QPSK",
          f"NEW / {sat}/Receiver sr", f"SETRCPROPS {sat}/Receiver/sr SIMPLE -5 AUTO NONE"]
    for model, props in (("s", "SIMPLE -80 12"), ("m", "MEDIUM -80 3 10 0.15"),
                         ("c", "COMPLEX -80 10 0.15")):
        c += [f"NEW / {sat}/Transmitter r{model}",
              f"SETXMPROPS {sat}/Transmitter/r{model} RETRANS {props}"]
        for r in rx:
            c += [f"NEW / */Chain c{model}{r}",
                  f"ADDOBJECT */Chain/c{model}{r} {up}/Transmitter/up",
                  f"ADDOBJECT */Chain/c{model}{r} {sat}/Receiver/sr",
                  f"ADDOBJECT */Chain/c{model}{r} {sat}/Transmitter/r{model}",
                  f"ADDOBJECT */Chain/c{model}{r} {fac}/Receiver/{r}",
                  f'GETREPORT */Chain/c{model}{r} "Link Sweep" "0" "86400" 10']
    return "\n".join(c) + "\n"


def main():
    pyx, home, out = sys.argv[1], sys.argv[2], sys.argv[3]
    bits = len(sys.argv) > 4 and sys.argv[4] == "bits"
    with tempfile.TemporaryDirectory() as tmp:
        # the installation's data with one more access style
        data = os.path.join(tmp, "install", "PyxData")
        os.makedirs(data)
        src = os.path.join(home, "PyxData")
        for entry in os.listdir(src):
            if entry != "Styles":
                os.symlink(os.path.join(src, entry), os.path.join(data, entry))
        shutil.copytree(os.path.join(src, "Styles"), os.path.join(data, "Styles"))
        with open(os.path.join(data, "Styles", "Access", "Link_Sweep.rst"), "w") as f:
            f.write(style(bits))
        with open(os.path.join(data, "Styles", "Chain", "Link_Sweep.rst"), "w") as f:
            f.write(style(bits, "Chain", ("1", "2")))
        with open(os.path.join(tmp, "Run"), "w") as f:
            f.write(commands())
        env = dict(os.environ, PYX_HOME=os.path.join(tmp, "install"),
                   HOME=os.path.join(tmp, "home"), XDG_DATA_HOME=os.path.join(tmp, "data"),
                   XDG_CONFIG_HOME=os.path.join(tmp, "config"), TMPDIR=tmp,
                   QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([pyx, "--run", "Run"], cwd=tmp, env=env, capture_output=True,
                             text=True, check=False)
        with open(os.path.join(tmp, "Run.out")) as f:
            replies = f.read()
        with open(out, "w") as f:
            f.write(replies)
        said = (run.stdout + run.stderr).strip().splitlines()
        for line in [s for s in said if "failed:" in s][:3]:
            print(line.strip(), file=sys.stderr)
        print(said[-1] if said else f"exit {run.returncode}", replies.count("\n"), "lines")


if __name__ == "__main__":
    main()
