#!/usr/bin/env python3
"""Element sets loaded into the running program with its windows open, beside the same load
without windows, and the animation with the windows: what a user of a catalogue waits for.

Usage: windows_load.py PYX_BINARY DATA_DIR [REPETITIONS] [SIZE...]

The program runs on a virtual X display of its own (Xvfb, 2400 x 1500) with its windows, and
again without a display (Qt's offscreen platform, no windows); each run loads the user's copy
of the default scenario with its map at high resolution at every zoom, its map window made
1920 x 1080 (with the windows), then TLEFILELOAD of SIZE near-Earth element sets at the
scenario's start (each satellite propagated over the scenario's day, with its ground track
and label). Timed: TLEFILELOAD from the command to its acknowledgement; the same again inside
BATCHGRAPHICS * ON ... OFF (OFF included); the program's peak memory (VmHWM) after the load.
With the windows, the animation then runs 5 s as fast as the clock goes (10 s a cycle): its
frames a second from the clock's advance over the wall time.
Prints for each size the medians of the repetitions and their ratio windows / without, and
the growth exponents between sizes (log-log slope of time and memory).
"""
import math, os, re, shutil, socket, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pyx_port import free_port  # noqa: E402

PYX, DATA = sys.argv[1], sys.argv[2]
REPS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
SIZES = [int(s) for s in sys.argv[4:]] or [625, 1250, 2500, 5000]
HDR = 40


def check(line):
    return sum(1 if c == '-' else int(c) if c.isdigit() else 0 for c in line[:68]) % 10


def write_sets(path, n):
    """n near-Earth sets in planes of 50, numbered from 10000, at the scenario's start."""
    with open(path, "w") as f:
        for k in range(n):
            num = 10000 + k
            raan, anomaly = (7.2 * (k // 50)) % 360, 7.2 * (k % 50)
            l1 = "1 %05dU 07001A   07182.50000000  .00000000  00000-0  10000-4 0  999" % num
            l2 = "2 %05d %8.4f %8.4f 0010000  90.0000 %8.4f %11.8f%5d" % (
                num, 50.0 + k % 40, raan, anomaly, 14.0 + (k % 13) * 0.05, 1)
            assert len(l1) == 68 and len(l2) == 68
            f.write("%s%d\n%s%d\n" % (l1, check(l1), l2, check(l2)))


class Xvfb:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "2400x1500x24",
                                      "-dpi", "96", "-nolisten", "tcp"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        text = b""
        with os.fdopen(r, "rb") as f:
            while not text.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    raise RuntimeError("Xvfb gave no display")
                text += c
        self.display = ":" + text.decode().strip()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class Pyx:
    def __init__(self, tmp, display):
        self.tmp = tmp
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp + "/config/pyx")
        os.makedirs(tmp + "/user")
        os.makedirs(tmp + "/db")
        os.chmod(tmp, 0o700)
        # the working folder is known: no first-start question
        with open(tmp + "/config/pyx/registry.ini", "w") as f:
            f.write("[SOFTWARE\\QRV\\PYX\\4.0]\nPYXDB = %s/db\n" % tmp)
        env = dict(os.environ, PYX_HOME=DATA, HOME=tmp, XDG_DATA_HOME=tmp + "/data",
                   XDG_CONFIG_HOME=tmp + "/config", XDG_RUNTIME_DIR=tmp)
        if display:
            env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        else:
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            env["QT_QPA_PLATFORM"] = "offscreen"
        self.env = env
        self.port = free_port()
        self.log = open(tmp + "/pyx.log", "w")
        self.proc = subprocess.Popen([PYX, "-p", str(self.port)], env=env, cwd=tmp, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        deadline = time.time() + 120
        while True:
            try:
                self.s = socket.create_connection(("127.0.0.1", self.port), 600)
                break
            except OSError:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("pyx does not listen (see %s/pyx.log)" % tmp)
                time.sleep(0.1)
        self.f = self.s.makefile("rb")
        self.s.sendall(b"ZEPCONTROL / ACKON\n")
        if self.f.read(3) != b"ACK":
            raise RuntimeError("no acknowledgement")

    def command(self, cmd):
        """Sends the command and a marker; answers its acknowledgement and its replies' data."""
        self.s.sendall((cmd + "\nZEPCONTROL / ACKON\n").encode())
        acks, texts = [], []
        while len(acks) < 2:
            head = self.f.read(3)
            if head == b"ACK":
                acks.append("ACK")
            elif head == b"NAC":
                self.f.read(1)
                acks.append("NACK")
            else:
                h = (head + self.f.read(HDR - 3)).decode()
                texts.append(self.f.read(int(h.split()[1])).decode(errors="replace"))
        if acks[0] != "ACK":
            raise RuntimeError("%r answered NACK (see %s/pyx.log)" % (cmd, self.tmp))
        return "".join(texts)

    def peak_mb(self):
        for line in open("/proc/%d/status" % self.proc.pid):
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
        return float("nan")

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.log.close()


def xdotool(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True).stdout


def size_map(p):
    """The map window 1920 x 1080 at the screen's corner."""
    deadline = time.time() + 60
    w = ""
    while not w and time.time() < deadline:
        w = xdotool(p.env, "search", "--onlyvisible", "--name", "^2D Map").split()
        time.sleep(0.2)
    if not w:
        raise RuntimeError("no map window")
    xdotool(p.env, "windowmove", w[0], "0", "0")
    xdotool(p.env, "windowsize", w[0], "1920", "1080")
    while time.time() < deadline:
        g = xdotool(p.env, "getwindowgeometry", w[0])
        if "1920x1080" in g:
            return
        time.sleep(0.2)
    raise RuntimeError("the map window did not take 1920 x 1080")


def anim_date(reply):
    import datetime
    return datetime.datetime.strptime(re.search(r'"([^"]+)"', reply).group(1), "%d %b %Y %H:%M:%S.%f")


def one_run(work, display, n, sets, batch):
    p = Pyx(work, display)
    try:
        scen = work + "/user/Default.sc"
        text = open(os.path.join(DATA, "PyxData/Scenarios/Default/Default.sc")).read()
        for f in os.listdir(os.path.join(DATA, "PyxData/Scenarios/Default")):
            shutil.copy(os.path.join(DATA, "PyxData/Scenarios/Default", f), work + "/user/")
        text = re.sub(r"(\n\s*Resolution\s+)VeryLow", r"\1High", text)
        text = re.sub(r"(\n\s*SwapMapResolution\s+)Yes", r"\1No", text)
        open(scen, "w").write(text)
        # the preferences' default scenario is up first (start-up loads it once it serves commands)
        deadline = time.time() + 120
        while "Scenario/Default" not in p.command("ALLINSTANCENAMES /"):
            if time.time() > deadline:
                raise RuntimeError("the default scenario did not come up")
            time.sleep(0.2)
        p.command("UNLOAD / *")
        # an unload asked for while start-up still runs is carried out once it is over
        while "Scenario/Default" in p.command("ALLINSTANCENAMES /"):
            if time.time() > deadline:
                raise RuntimeError("the default scenario did not go")
            time.sleep(0.2)
        p.command("LOAD / Scenario " + scen)
        if display:
            size_map(p)
        t0 = time.monotonic()
        if batch:
            p.command("BATCHGRAPHICS * ON")
        p.command("TLEFILELOAD * " + sets)
        if batch:
            p.command("BATCHGRAPHICS * OFF")
        load = time.monotonic() - t0
        made = len(re.findall(r"Satellite/tle-\d+", p.command("ALLINSTANCENAMES /")))
        if made != n:
            raise RuntimeError("TLEFILELOAD made %d of %d satellites" % (made, n))
        fps = float("nan")
        if display and not batch:
            p.command("ANIMATE * TimeStep 10")
            p.command("ANIMATE * Reset")
            a = anim_date(p.command("GETANIMTIME *"))
            w0 = time.monotonic()
            p.command("ANIMATE * Start")
            time.sleep(5)
            p.command("ANIMATE * Pause")
            w1 = time.monotonic()
            b = anim_date(p.command("GETANIMTIME *"))
            fps = (b - a).total_seconds() / 10 / (w1 - w0)
        return load, p.peak_mb(), fps
    finally:
        p.stop()


def slope(xs, ys):
    lx, ly = [math.log(x) for x in xs], [math.log(y) for y in ys]
    mx, my = statistics.mean(lx), statistics.mean(ly)
    den = sum((a - mx) ** 2 for a in lx)
    return sum((a - mx) * (b - my) for a, b in zip(lx, ly)) / den if den else float("nan")


def main():
    root = tempfile.mkdtemp(prefix="pyxwinload")
    x = Xvfb()
    rows = {}
    try:
        for n in SIZES:
            sets = "%s/sets%d.tce" % (root, n)
            write_sets(sets, n)
            for rep in range(REPS):
                # the sides in an order that turns with every repetition
                sides = [("windows", x.display, False), ("windows batched", x.display, True),
                         ("without", None, False)]
                for k in range(len(sides)):
                    name, display, batch = sides[(k + rep) % len(sides)]
                    load, mb, fps = one_run(root + "/run", display, n, sets, batch)
                    rows.setdefault((name, n), []).append((load, mb, fps))
                    print("  %-16s %6d sets: load %8.2f s  peak %7.1f MB%s" %
                          (name, n, load, mb, "" if math.isnan(fps) else "  %.1f frames/s" % fps), flush=True)
    except BaseException:
        print("the runs' files are kept in " + root)
        raise
    else:
        shutil.rmtree(root, ignore_errors=True)
    finally:
        x.stop()
    med = lambda name, n, i: statistics.median(r[i] for r in rows[(name, n)])
    print("\nmedians of %d (time of TLEFILELOAD, peak memory; frames/s of the animation with the windows)" % REPS)
    for n in SIZES:
        w, b, h = med("windows", n, 0), med("windows batched", n, 0), med("without", n, 0)
        print("%6d sets: windows %7.2f s %6.0f MB %5.1f frames/s | batched %7.2f s | without %7.2f s %6.0f MB"
              " | windows / without %.2f, batched / without %.2f" %
              (n, w, med("windows", n, 1), med("windows", n, 2), b, h, med("without", n, 1), w / h, b / h))
    if len(SIZES) >= 2:
        for name in ("windows", "windows batched", "without"):
            print("exponent %-16s time %.2f  memory %.2f" %
                  (name, slope(SIZES, [med(name, n, 0) for n in SIZES]),
                   slope(SIZES, [med(name, n, 1) for n in SIZES])))


if __name__ == "__main__":
    main()
