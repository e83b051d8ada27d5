"""What the whole-program benches over sizes share: a child run timed, and the growth exponents
of a run's share."""
import math
import re
import subprocess
import time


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
