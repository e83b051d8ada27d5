#!/usr/bin/env python3
"""The command reference against the program: the generated files are the checked-in ones,
every word the dispatcher sources compare their command against is listed, every listed
word reaches a real object without being answered as unknown, the first study of the
reference runs as it stands, and so do the worked examples of the words below.

Usage: remote_reference.py PYX_BINARY SOURCE_ROOT [CHECK ...]   (all checks when none is named)
"""
import os, re, shutil, subprocess, sys, tempfile

PYX, ROOT = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(ROOT, "tools/cmdref"))
import commands as ref

PATTERNS = [r'\b(?:cmd|command|c|Command\(m\))\s*[!=]=\s*"([A-Z][A-Z0-9_]+)"',
            r'str(?:n)?cmp\(\s*(?:cmd|command|m->command|c)\s*,\s*"([A-Z][A-Z0-9_]+)"',
            r'Starts\(\s*cmd\s*,\s*"([A-Z][A-Z0-9_]+)"',
            r'\{\s*"([A-Z][A-Z0-9_]{2,})"\s*,\s*[A-Za-z_][\w:<>]*\s*,']
CONTROL = r'\bword\s*==\s*"([A-Z][A-Z0-9_]+)"'

def dispatcher_words(path, control):
    s = open(os.path.join(ROOT, path)).read()
    s = re.sub(r'QoTMethod\s+\w+\[\]\s*=\s*\{.*?\};', '', s, flags=re.S)  # message tables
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

# a run's own limit, inside the test's (both grow with the suite's factor on a slow machine)
LIMIT = 280 * int(os.environ.get("PYX_TEST_SLOWDOWN", "1"))

def run(tmp, lines):
    path = os.path.join(tmp, "cmds")
    open(path, "w").write("\n".join(lines) + "\n")
    return subprocess.run([PYX, "--run", "cmds"], env=env(tmp), cwd=tmp, capture_output=True,
                          timeout=LIMIT, errors="replace")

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
        r = run(tmp, block.group(1).strip().splitlines())
        assert r.returncode == 0, "the first study failed:\n%s" % r.stderr[-3000:]
        for name, head in [("access.csv", '"Access","Start Time (UTCG)"'), ("link.csv", '"Time (UTCG)","EIRP (dBW)"')]:
            text = open(os.path.join(tmp, name)).read()
            assert text.startswith(head) and len(text.splitlines()) > 2, "%s: %r" % (name, text[:200])
        assert "Percent Coverage" in r.stdout or "GETREPORT" in r.stdout, r.stdout[-2000:]
    finally:
        shutil.rmtree(tmp)

# The objects the examples of the reference name, and the words whose examples run as they stand.
WORLD = ["NEW / Scenario ref", "SETTIMEPERIOD * \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\"",
         "NEW / */Satellite S1",
         "SETSTATECLASSICAL */Satellite/S1 J2Perturbation \"1 Jul 2007 00:00:00.00\" \"2 Jul 2007 00:00:00.00\" 60 "
         "J2000 \"1 Jul 2007 00:00:00.00\" 7000000 0.001 98 0 0 0", "NEW / */Facility Station", "NEW / */Target T1", "NEW / */Satellite/S1/Sensor Sn1",
         "NEW / */Satellite/S1/Transmitter tx", "NEW / */Facility/Station/Receiver rx", "NEW / */Chain C1",
         "NEW / */Constellation Con1", "NEW / */Satellite/S1/Radar r1", "NEW / */Facility/Station/Radar r2",
         "NEW / */Satellite Sat2", "NEW / */Aircraft A1", "NEW / */CoverageDefinition band",
         "COVGRID */CoverageDefinition/band DEFINITION LATBOUNDS 30 60"]
# (RUNTDF and PERFORMOD need tracking data, ASYNCLATLONPICK an asynchronous connection)
RUN_EXAMPLES = {"Radio": None, "Chain": None, "Radar": None, "CloseApproach": None, "Vehicle": None, "Place": None, "CoverageDefinition": None, "DisplayTimes": None,
                "Scenario": {"GETEPOCH", "GETTIMEPERIOD", "GETANIMTIME", "ANIMFRAMERATE", "ACCESSGFX", "ALLACCESS",
                             "REMOVEALLACCESS", "BATCHGRAPHICS", "SHOWUNITS", "MAPATTRIBS", "KELM"},
                "Sensor": {"POINTANGLETIME", "SETRESOLUTION"}}

# words whose examples work on every access of the scenario: in the world above, after the
# examples have turned the satellite's attitude and made accesses of its sensor, radios and
# radars, ACCESSGFX and ALLACCESS compute them all again, attitude sampled, for minutes under
# the sanitizer; they run in a scenario of a satellite and a facility
ALONE = {"ACCESSGFX", "ALLACCESS", "REMOVEALLACCESS"}
SMALL_WORLD = WORLD[:4] + ["NEW / */Facility Station"]

def examples_of(pick):
    return [w[4] for g, words in RUN_EXAMPLES.items() for w in ref.WORDS[g]
            if w[4] and (words is None or w[0] in words) and pick(w[0])]

def check_examples(tmp, lines):
    r = run(tmp, lines)
    refused = [x for x in lines if "'%s' failed" % x in r.stderr or "'%s' usage:" % x in r.stderr]
    count = re.search(r"(\d+) commands, (\d+) failed", r.stderr)
    assert count and count.group(1) == str(len(lines)), r.stderr[-3000:]
    assert not refused and count.group(2) == "0", "examples that fail: %s\n%s" % (refused, r.stderr[-4000:])

def examples_run():
    examples = examples_of(lambda w: w not in ALONE)
    # a renamed object, or the objects below one emptied, are gone for the examples after it: the
    # objects below others are renamed first, then emptied, then the others renamed
    def late(x):
        if x.startswith("RENAME "):
            return 1 if x.split()[1].count("/") > 2 else 3
        return 2 if x.startswith("SUBOBJUNLOAD ") else 0
    examples.sort(key=late)
    alone = examples_of(lambda w: w in ALONE)
    assert len(alone) == len(ALONE), "the examples run alone are %s, not those of %s" % (alone, sorted(ALONE))
    tmp = tempfile.mkdtemp(prefix="pyxexamples")
    try:
        check_examples(tmp, WORLD + examples)
        check_examples(tmp, SMALL_WORLD + alone)
    finally:
        shutil.rmtree(tmp)

CHECKS = [generated_files_match, every_dispatcher_word_listed, every_listed_word_known, first_study_runs,
          examples_run]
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
