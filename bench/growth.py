"""What the whole-program benches over sizes share: a child run timed, the growth exponents
of a run's share, and a data folder with styles of the bench's own."""
import math
import os
import re
import subprocess
import time


def take_option(args, name):
    """The path after option `name` in args (both taken out of them), or None."""
    if name not in args:
        return None
    i = args.index(name)
    value = os.path.abspath(args[i + 1])
    del args[i:i + 2]
    return value


def same_after_first_line(a, b):
    """Whether two report files hold the same bytes after their first line (the date the report
    was made)."""
    with open(a, "rb") as fa, open(b, "rb") as fb:
        fa.readline()
        fb.readline()
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def exponents(rows):
    """Exponents of time and memory less the floor's, from the first size to the last; rows
    begin with (size, wall s, CPU s, peak MB, floor wall s, floor MB)."""
    (x0, w0, _, m0, fw0, fm0), (x1, w1, _, m1, fw1, fm1) = rows[0][:6], rows[-1][:6]
    span = math.log(x1 / x0)
    share = lambda a, b: max(a - b, 1e-3)
    return (math.log(share(w1, fw1) / share(w0, fw0)) / span,
            math.log(share(m1, fm1) / share(m0, fm0)) / span)


def run(argv, env, cwd):
    """Wall seconds, CPU seconds and peak resident megabytes of one child, and its output."""
    t0 = time.monotonic()
    p = subprocess.run(["/usr/bin/time", "-v"] + argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.monotonic() - t0
    err = p.stderr.decode(errors="replace")
    if p.returncode != 0:
        raise RuntimeError("%s ended with %d:\n%s" % (argv[0], p.returncode, (p.stdout.decode() + err)[-2000:]))
    field = lambda name: float(re.search(re.escape(name) + r":\s*([0-9.]+)", err).group(1))
    cpu = field("User time (seconds)") + field("System time (seconds)")
    return wall, cpu, field("Maximum resident set size (kbytes)") / 1024.0, p.stdout.decode(errors="replace") + err


def with_statistics(text, name, allowed, request):
    """A style's text renamed, with the allowed and requested statistics on each element but
    the independent one."""
    out, named, indep = [], False, False
    for line in text.split("\n"):
        if not named and line.startswith("Name\t\t"):
            line, named = "Name\t\t" + name, True
        indep = indep or "IsIndepVar" in line
        if line.startswith("\tUseScenUnits"):
            if not indep:
                out += ["\tSumAllowedMask\t\t%d" % allowed, "\tSumRequestMask\t\t%d" % request]
            indep = False
        out.append(line)
    return "\n".join(out)


def data_with_styles(data, tmp, cls, styles):
    """A data folder of links to data's, with the styles (a name: its text) beside the class's
    own."""
    data = os.path.abspath(data)
    root = os.path.join(tmp, "pyxhome")
    shipped = os.path.join(data, "PyxData", "Styles")
    os.makedirs(os.path.join(root, "PyxData", "Styles", cls))
    for entry in os.listdir(os.path.join(data, "PyxData")):
        if entry != "Styles":
            os.symlink(os.path.join(data, "PyxData", entry), os.path.join(root, "PyxData", entry))
    for other in os.listdir(shipped):
        if other != cls:
            os.symlink(os.path.join(shipped, other), os.path.join(root, "PyxData", "Styles", other))
    for f in os.listdir(os.path.join(shipped, cls)):
        os.symlink(os.path.join(shipped, cls, f), os.path.join(root, "PyxData", "Styles", cls, f))
    for name, text in styles.items():
        with open(os.path.join(root, "PyxData", "Styles", cls, name.replace(" ", "_") + ".rst"), "w") as f:
            f.write(text)
    return root


def provider_style(cls, name, service, group, elements):
    """A style of the class with the provider's elements (element, independent, unit type, data
    type), as the report tool writes a new style; the group its Type, or None."""
    s = ("pyx.v.4.0\n\nBEGIN ReportStyle\nName\t\t%s\n\nBEGIN ClassId\n\tClass\t\t%s\nEND ClassId\n\n"
         "BEGIN Header\n\tStyleType\t\t0\n\tTitle\t\t%s\n\tDate\t\tYes\n\tName\t\tYes\n\tNumSections\t\t1\n"
         "END Header\n\nBEGIN Section\n\tName\t\tSection 1\n\tClassName\t\t%s\n\tNameInTitle\t\tNo\n"
         "\tExpandMethod\t\t0\n\tPropMask\t\t2\n\tShowIntervals\t\tNo\n\tNumIntervals\t\t0\n\tNumLines\t\t1\n\n"
         "BEGIN Line\n\tName\t\tLine 1\n\tNumElements\t\t%d\n" % (name, cls, name, cls, len(elements)))
    for element, indep, unit, kind in elements:
        s += ("\nBEGIN Element\n\tName\t\t%s-%s\n%s\tIndepVarName\t\tTime\n\tTitle\t\t%s\n"
              "\tService\t\t%s\n%s\tElement\t\t%s\n\tDataType\t\t%d\n\tUnitType\t\t%d\n"
              "\tUseScenUnits\t\tYes\nEND Element\n"
              % (name, element, "\tIsIndepVar\t\tYes\n" if indep else "", element, service,
                 "\tType\t\t%s\n" % group if group else "", element, kind, unit))
    return s + "END Line\nEND Section\nEND ReportStyle\n"


def relposvel_style(name):
    """Rel Position Velocity's every element in J2000, a style of an access."""
    return provider_style("Access", name, "InviewRelPosVel", "J2000",
                          [("Time", 1, 2, 0), ("x", 0, 0, 0), ("y", 0, 0, 0), ("z", 0, 0, 0),
                           ("xVel", 0, 4, 0), ("yVel", 0, 4, 0), ("zVel", 0, 4, 0)])


def eclipse_style(name):
    """Eclipse Solar Intensity's every element, a style of a satellite."""
    return provider_style("Satellite", name, "EclipseSolarInt", None,
                          [("Time", 1, 2, 0), ("Intensity", 0, 6, 0), ("Percent Shadow", 0, 6, 0),
                           ("Obstruction", 0, 6, 2), ("Current Condition", 0, 6, 2)])
