#!/usr/bin/env python3
"""The command reference against the program: the generated files are the checked-in ones,
every word the dispatcher sources compare their command against is listed, every listed
word reaches a real object without being answered as unknown, the first study of the
reference runs as it stands, and so do the worked examples of the words below.

Usage: remote_reference.py PYX_BINARY SOURCE_ROOT [CHECK ...]   (all checks when none is named)
"""
import os, re, shutil, socket, subprocess, sys, tempfile, time

PYX, ROOT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(ROOT, "tools/cmdref"))
import commands as ref

PATTERNS = [r'\b(?:cmd|command|c|Command\(m\))\s*[!=]=\s*"([A-Z][A-Z0-9_]+)"',
            r'str(?:n)?cmp\(\s*(?:cmd|command|m->command|c)\s*,\s*"([A-Z][A-Z0-9_]+)"',
            r'Starts\(\s*cmd\s*,\s*"([A-Z][A-Z0-9_]+)"',
            r'\{\s*"([A-Z][A-Z0-9_]{2,})"\s*,\s*(?:[A-Za-z_][\w:<>]*\s*,|[A-Za-z_][a-z][\w:<>]*\s*\}|\[\]\()']
CONTROL = r'\bword\s*==\s*"([A-Z][A-Z0-9_]+)"'

def dispatcher_words(path, control):
    s = open(os.path.join(ROOT, path)).read()
    s = re.sub(r'QoTMethod\s+\w+\[\]\s*=\s*\{.*?\};', '', s, flags=re.S)  # message tables
    # the words the connection answers itself (SETUNITS, ZEPCONTROL) head no group of their own
    s = re.sub(r'kConnectionWords\[\]\s*=\s*\{.*?\};', '', s, flags=re.S)
    # nor do the second words of a command (KELM, ASYNCCONTROL)
    s = re.sub(r'k\w*SubWords\[\]\s*=\s*\{.*?\};', '', s, flags=re.S)
    found = set()
    for p in PATTERNS + ([CONTROL] if control else []):
        found.update(re.findall(p, s))
    for block in re.findall(r'kWords\[\]\s*=\s*\{(.*?)\}', s, flags=re.S):
        found.update(re.findall(r'"([A-Z][A-Z0-9_]+)"', block))
    return found

def generated_files_match():
    md = ref.markdown()
    for rel, want in [("docs/commands.md", md), ("data/PyxData/Help/REMOTE/remote.html", ref.to_html(md)),
                      ("src/remote/QoRmtUsage.inc", ref.cpp())]:
        have = open(os.path.join(ROOT, rel)).read()
        assert have == want, "%s differs from what tools/cmdref/commands.py writes: run it" % rel

def every_dispatcher_word_listed():
    missing = []
    for g, _, _, sources in ref.GROUPS:
        listed = {w[0] for w in ref.WORDS[g]}
        for src in sources:
            for w in sorted(dispatcher_words(src, g == "Control") - listed):
                missing.append("%s compares %s, which the %s list lacks" % (src, w, g))
    assert not missing, "\n".join(missing)

def env(tmp):
    return dict(os.environ, PYX_HOME=os.path.join(ROOT, "data"), HOME=tmp, OUT=tmp,
                XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                TMPDIR=tmp)

SLOW = float(os.environ.get("PYX_TEST_SLOWDOWN", "1") or 1)

def run(tmp, lines):
    path = os.path.join(tmp, "cmds")
    open(path, "w").write("\n".join(lines) + "\n")
    return subprocess.run([PYX, "--run", "cmds"], env=env(tmp), cwd=tmp, capture_output=True,
                          timeout=280 * SLOW, errors="replace")

SETUP = ["NEW / Scenario sc", "NEW / */Satellite s1", "NEW / */Facility f1", "NEW / */AreaTarget a1",
         "NEW / */Planet p1", "NEW / */Star st1", "NEW / */Satellite/s1/Sensor sn",
         "NEW / */CoverageDefinition cov", "NEW / */CoverageDefinition/cov/FigureOfMerit fom",
         "NEW / */Chain ch", "NEW / */Satellite/s1/Transmitter tx"]
# words that would end the run or wait for a pick before the later words are tried
LAST = {"UNLOAD", "ASYNCLATLONPICK"}

def every_listed_word_known():
    tmp = tempfile.mkdtemp(prefix="pyxref")
    try:
        tried = [(g, w[0], probe) for g, _, probe, _ in ref.GROUPS if probe for w in ref.WORDS[g]]
        first = [t for t in tried if t[1] not in LAST]
        r = run(tmp, SETUP + ["%s %s" % (w, probe) for _, w, probe in first])
        unknown = re.findall(r"no command (\S+) for (\S+ \S+)", r.stderr)
        assert not unknown, "answered as unknown: %s" % unknown
        for cmd in SETUP:
            assert "'%s' failed" % cmd not in r.stderr, "setup %s failed:\n%s" % (cmd, r.stderr[-3000:])
        assert len(first) > 150, len(first)
    finally:
        shutil.rmtree(tmp)

def first_study_runs():
    block = re.search(r"```study\n(.*?)```", open(os.path.join(ROOT, "docs/commands.md")).read(), re.S)
    assert block, "docs/commands.md holds no study block"
    tmp = tempfile.mkdtemp(prefix="pyxstudy")
    try:
        lines = block.group(1).strip().splitlines()
        r = run(tmp, lines)
        assert r.returncode == 0, "the first study failed:\n%s" % r.stderr[-3000:]
        # every line ran and none failed
        count = re.search(r"(\d+) commands, (\d+) failed", r.stderr)
        assert count and count.groups() == (str(len(lines)), "0"), r.stderr[-3000:]
        for name, head in [("access.csv", '"Access","Start Time (UTCG)"'), ("link.csv", '"Time (UTCG)","EIRP (dBW)"')]:
            text = open(os.path.join(tmp, name)).read()
            assert text.startswith(head) and len(text.splitlines()) > 2, "%s: %r" % (name, text[:200])
        assert "Percent Coverage" in r.stdout or "GETREPORT" in r.stdout, r.stdout[-2000:]
        # the graph: a PNG picture of some size
        picture = open(os.path.join(tmp, "altitude.png"), "rb").read()
        assert picture.startswith(b"\x89PNG\r\n\x1a\n") and len(picture) > 2000, len(picture)
    finally:
        shutil.rmtree(tmp)

class Port:
    """pyx serving its command port on loopback, with acknowledgements, errors posted and
    asynchronous connections allowed (the user's own preferences, in its data folder), and
    one client connected."""
    def __init__(self, tmp):
        self.tmp = tmp
        prefs = open(os.path.join(ROOT, "data/PyxData/Defaults/_Default.ap")).read()
        ipc = {"AllowConnect": "On", "AllowAsync": "On", "MaxConnections": "4", "MaxConnectionPoll": "0",
               "PollPeriod": "5", "MaxWriteRetries": "10", "Acknowledge": "On", "Error": "On", "Verbose": "Off"}
        block = "".join("    %-23s %s\n" % kv for kv in ipc.items())
        prefs = re.sub(r"BEGIN Ipc\n.*?END Ipc", "BEGIN Ipc\n" + block + "END Ipc", prefs, flags=re.S)
        prefs = re.sub(r"(DefaultScenario\s+)\S+", r"\1None", prefs)
        user = os.path.join(tmp, "data", "pyx", "Defaults")
        os.makedirs(user, exist_ok=True)
        open(os.path.join(user, "_Default.ap"), "w").write(prefs)
        for attempt in range(5):
            if self.start():
                return
        raise AssertionError("pyx found five ports taken:\n" + self.stderr())

    def start(self):
        self.port = 5000 + int.from_bytes(os.urandom(2), "big") % 27000
        self.err = open(os.path.join(self.tmp, "stderr-%d" % self.port), "w+")
        self.proc = subprocess.Popen([PYX, "-p", str(self.port)], env=env(self.tmp), cwd=self.tmp,
                                     stdout=subprocess.DEVNULL, stderr=self.err)
        deadline = time.time() + 60 * SLOW
        while time.time() < deadline:
            if self.proc.poll() is not None:
                if "Error binding to socket" in self.stderr():
                    return False
                raise AssertionError("pyx ended at start-up:\n" + self.stderr()[-3000:])
            try:
                self.s = socket.create_connection(("127.0.0.1", self.port), 1)
                self.s.settimeout(280 * SLOW)
                return True
            except OSError:
                time.sleep(0.1)
        raise AssertionError("pyx does not listen on %d" % self.port)

    def stderr(self):
        self.err.flush()
        return open(self.err.name, errors="replace").read()

    def say(self, line):
        """What the command answered: its ACK or NACK and data, up to the PING sent after it."""
        self.s.sendall(line.encode() + b"\nZEPCONTROL / PING\n")
        got = b""
        while b"Pyx is alive" not in got:
            b = self.s.recv(65536)
            if not b:
                raise AssertionError("pyx closed the connection after %r (%s)" % (line, got[-200:]))
            got += b
        return got[:got.index(b"Pyx is alive")]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)
        self.err.close()

def first_study_runs_over_the_port():
    block = re.search(r"```study\n(.*?)```", open(os.path.join(ROOT, "docs/commands.md")).read(), re.S)
    tmp = tempfile.mkdtemp(prefix="pyxstudyport")
    port = None
    try:
        port = Port(tmp)
        refused = []
        for line in block.group(1).strip().splitlines():
            got = port.say(line)
            if not got.startswith(b"ACK"):
                refused.append("%s: %r" % (line, got[:200]))
        assert not refused, "refused over the port: %s\n%s" % (refused, port.stderr()[-3000:])
        for name in ["access.csv", "link.csv", "altitude.png"]:
            assert os.path.getsize(os.path.join(tmp, name)) > 100, name
    finally:
        if port:
            port.stop()
        shutil.rmtree(tmp)

# The words whose examples need an asynchronous connection, and those that end the
# connection, the interface or the program: each of the last runs at the end of a run.
ASYNC = {"ASYNCON", "ASYNCCONTROL"}
ENDING = ["DISCONNECT", "TERMINATE", "QUITPYX"]
APP_WORLD = ["NEW / Scenario app", "SETTIMEPERIOD * \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\"",
             "NEW / */Chain C1", "LOAD / */Facility ${PYX_HOME}/PyxData/Scenarios/Default/Canberra.f"]

def application_and_control_examples_run():
    words = {w[0]: w[4] for g in ("Application", "Control") for w in ref.WORDS[g]}
    assert all(words.values()), [w for w, x in words.items() if not x]
    # the objects the examples remove go last, the ones they load before those that use them
    order = ["LOAD", "RELOAD"] + [w for w in words if w not in ASYNC and w not in ENDING and w not in
                                  ("LOAD", "RELOAD", "UNLOAD")] + ["UNLOAD"]
    # a command file IPCFILE starts holds its connection while the file that started it runs:
    # IPCFILE and ZEPFILE each run in a run of their own
    for last, other in zip(ENDING, ["ZEPFILE", "IPCFILE", "ZEPFILE"]):
        tmp = tempfile.mkdtemp(prefix="pyxapp")
        try:
            open(os.path.join(tmp, "more"), "w").write("GETEPOCH /\n")
            lines = APP_WORLD + [words[w] for w in order if w != other] + [words[last]]
            r = run(tmp, lines)
            # the count takes in the one command of the file IPCFILE or ZEPFILE ran
            count = re.search(r"(\d+) commands, (\d+) failed", r.stderr)
            refused = [x for x in lines if "'%s' failed" % x in r.stderr]
            assert count and count.groups() == (str(len(lines) + 1), "0") and not refused, \
                "examples that fail: %s\n%s" % (refused, r.stderr[-4000:])
            assert r.returncode == 0, r.stderr[-2000:]
            assert open(os.path.join(tmp, "more.out")).read().startswith("GETEPOCH "), last
        finally:
            shutil.rmtree(tmp)
    # the asynchronous words over the port
    tmp = tempfile.mkdtemp(prefix="pyxasync")
    port = None
    try:
        port = Port(tmp)
        for w in ["ASYNCON", "ASYNCCONTROL"]:
            got = port.say(words[w])
            assert b"NACK" not in got, "%s: %r\n%s" % (words[w], got, port.stderr()[-2000:])
        assert "failed" not in port.stderr(), port.stderr()[-2000:]
    finally:
        if port:
            port.stop()
        shutil.rmtree(tmp)

# The objects the examples of the reference name, and the words whose examples run as they stand.
WORLD = ["NEW / Scenario ref", "SETTIMEPERIOD * \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\"",
         "NEW / */Satellite S1",
         "SETSTATECLASSICAL */Satellite/S1 J2Perturbation \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\" 60 "
         "J2000 \"1 Jul 2007 00:00:00.00\" 7000000 0.001 98 0 0 0", "NEW / */Facility Station", "NEW / */Target T1", "NEW / */Satellite/S1/Sensor Sn1",
         "NEW / */Satellite/S1/Transmitter tx", "NEW / */Facility/Station/Receiver rx", "NEW / */Chain C1",
         "NEW / */Constellation Con1", "NEW / */Satellite/S1/Radar r1", "NEW / */Facility/Station/Radar r2",
         "NEW / */Satellite Sat2", "NEW / */Satellite Track", "NEW / */Aircraft A1", "NEW / */CoverageDefinition band",
         "COVGRID */CoverageDefinition/band DEFINITION LATBOUNDS 30 60"]
# (RUNTDF and PERFORMOD need tracking data, ASYNCLATLONPICK an asynchronous connection)
RUN_EXAMPLES = {"Radio": None, "Chain": None, "Radar": None, "CloseApproach": None, "Vehicle": None, "Place": None, "CoverageDefinition": None, "DisplayTimes": None,
                "Scenario": {"GETEPOCH", "GETTIMEPERIOD", "GETANIMTIME", "ANIMFRAMERATE", "ACCESSGFX", "ALLACCESS",
                             "REMOVEALLACCESS", "BATCHGRAPHICS", "SHOWUNITS", "MAPATTRIBS", "KELM"},
                "Sensor": {"POINTANGLETIME", "SETRESOLUTION"}}

def examples_run():
    examples = [w[4] for g, words in RUN_EXAMPLES.items() for w in ref.WORDS[g]
                if w[4] and (words is None or w[0] in words)]
    # a renamed object, or the objects below one emptied, are gone for the examples after it:
    # objects below others are renamed first, then emptied, then the others renamed; the
    # constellation WALKER makes comes after the scenario-wide access words, which would
    # otherwise compute the access of every pair of its 24 satellites
    def late(x):
        if x.startswith("RENAME "):
            return 1 if x.split()[1].count("/") > 2 else 3
        return 2 if x.startswith("SUBOBJUNLOAD ") else 0.5 if x.startswith("WALKER ") else 0
    examples.sort(key=late)
    tmp = tempfile.mkdtemp(prefix="pyxexamples")
    try:
        r = run(tmp, WORLD + examples)
        refused = [x for x in WORLD + examples if "'%s' failed" % x in r.stderr or "'%s' usage:" % x in r.stderr]
        count = re.search(r"(\d+) commands, (\d+) failed", r.stderr)
        assert count and count.group(1) == str(len(WORLD + examples)), r.stderr[-3000:]
        assert not refused and count.group(2) == "0", "examples that fail: %s\n%s" % (refused, r.stderr[-4000:])
    finally:
        shutil.rmtree(tmp)

CHECKS = [generated_files_match, every_dispatcher_word_listed, every_listed_word_known, first_study_runs,
          first_study_runs_over_the_port, examples_run, application_and_control_examples_run]
named = sys.argv[3:]
unknown = [n for n in named if n not in {t.__name__ for t in CHECKS}]
if unknown:
    sys.exit("remote_reference.py: no check named %s" % ", ".join(unknown))
failed = 0
for t in [t for t in CHECKS if not named or t.__name__ in named]:
    try:
        t()
        print("ok", t.__name__)
    except AssertionError as e:
        failed += 1
        print("FAILED", t.__name__, e)
sys.exit(1 if failed else 0)
