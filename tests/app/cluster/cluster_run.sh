#!/bin/bash
# A coverage and close-approach study spread over processes: `mpirun -np N pyx --run study.cmd` for N = 1, 2, 3
# writes the same reports, byte for byte below the line that stamps when each was made, as the
# file run by one pyx alone; every rank but
# rank 0 writes nothing (each rank runs in a folder of its own, and only rank 0's gets the
# files); then a run where one rank cannot read the element file it is given ends every rank
# with a non-zero exit, rank 0 naming that rank, the command and the reason.
#   cluster_run.sh PYX DATA_DIR OUT_DIR      (exits 77, skipped, without mpirun or pyx_mpi.so)
set -u
pyx=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v mpirun >/dev/null || { echo "cluster run: skipped: mpirun is missing (scripts/deps.sh installs openmpi-bin)"; exit 77; }
[ -f "$(dirname "$pyx")/pyx_mpi.so" ] || { echo "cluster run: skipped: $(dirname "$pyx")/pyx_mpi.so was not built (libopenmpi-dev)"; exit 77; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share
export PYX_HOME=$data PYX_JOBS=1
# MPI's own allocations outlive the program's end; CI runs as root
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1
mkdir -p "$HOME"
failures=0
fail() { echo "cluster run: $*"; failures=$((failures + 1)); }
# a report's first line is the time it was made
same_report() { cmp -s <(tail -n +2 "$1") <(tail -n +2 "$2"); }

cat >"$work/study.cmd" <<'CMD'
NEW / Scenario Spread
SETTIMEPERIOD */ "1 Jul 2007 12:00:00.00" "1 Jul 2007 18:00:00.00"
SETEPOCH */ "1 Jul 2007 12:00:00.00"
NEW / */Satellite Lead
SETSTATECLASSICAL */Satellite/Lead J2Perturbation "1 Jul 2007 12:00:00.00" "1 Jul 2007 18:00:00.00" 60 J2000 "1 Jul 2007 12:00:00.00" 7078137.0 0.0 55.0 0 0 0
WALKER */Satellite/Lead 3 2 1 360 YES Ring
NEW / */CoverageDefinition Cover
COVGRID */CoverageDefinition/Cover DEFINITION LATBOUNDS -40 40
COVGRID */CoverageDefinition/Cover RESOLUTION LATLON 8
ASSIGNASSET */CoverageDefinition/Cover */Constellation/Ring
NEW / */CoverageDefinition/Cover/FigureOfMerit Assets
FOMDEFINE */CoverageDefinition/Cover/FigureOfMerit/Assets DEFINITION NASSET AVERAGE
NEW / */CoverageDefinition/Cover/FigureOfMerit Revisit
FOMDEFINE */CoverageDefinition/Cover/FigureOfMerit/Revisit DEFINITION REVISITTIME MAXIMUM
COMPUTEACCESSES */CoverageDefinition/Cover
REPORT */CoverageDefinition/Cover SAVEAS "Percent Coverage" percent.txt
REPORT */CoverageDefinition/Cover/FigureOfMerit/Assets SAVEAS "Coverage by Latitude" assets.txt
REPORT */CoverageDefinition/Cover/FigureOfMerit/Revisit SAVEAS "Overall Value" revisit.txt
GETREPORT */CoverageDefinition/Cover/FigureOfMerit/Revisit "Region Stats"
TLEFILELOAD * ${PYX_CLUSTER_INPUT}
CMD
# close approach of a synthetic catalogue against its first set
python3 "$here/../../../tools/make_synthetic_catalog.py" 1500 "$work/catalog.tce"
head -3 "$work/catalog.tce" >"$work/primary.tce"
# faults in some of its sets, each found by whichever rank checks the set: check sums that do
# not match (kept), an epoch and a mean motion that are no numbers (skipped), and a second line
# of another set (skipped by every rank's pairing of the lines)
python3 - "$work/catalog.tce" <<'PY'
import sys
path = sys.argv[1]
lines = open(path).read().split("\n")
def line(k, which):  # the line of the k-th set (from 0): a name, then its two lines
    return 3 * k + which
def put(at, col, text):  # text at columns col.. (1-based)
    lines[at] = lines[at][:col - 1] + text + lines[at][col - 1 + len(text):]
for k in (101, 102, 103, 104, 455):
    put(line(k, 1), 69, str((int(lines[line(k, 1)][68]) + 1) % 10))
put(line(602, 2), 69, str((int(lines[line(602, 2)][68]) + 3) % 10))
put(line(717, 1), 19, "22O73")
put(line(718, 2), 53, "14.5x")
lines[line(900, 2)] = lines[line(901, 2)]
open(path, "w").write("\n".join(lines))
PY
cat >>"$work/study.cmd" <<CMD
UNLOAD / */CoverageDefinition/Cover
SETTIMEPERIOD */ "14 Mar 2022 12:00:00.00" "14 Mar 2022 18:00:00.00"
NEW / */Satellite Primary
TLEFILELOAD * $work/primary.tce PROPON 60 "14 Mar 2022 12:00:00.00" "14 Mar 2022 18:00:00.00" */Satellite/Primary
SETKAZDATABASE */Satellite/Primary $work/catalog.tce
CLOSEAPPROACH */Satellite/Primary RANGE 50000
REPORT */Satellite/Primary SAVEAS "Close Approach" approach.txt
SAVE / * .
CLOSEAPPROACH */Satellite/Primary RANGE 50000
REPORT */Satellite/Primary SAVEAS "Close Approach" again.txt
CMD
cp "$data/PyxData/Scenarios/Default/Cbers2.tce" "$work/input0.tce"
# again.txt: the close approach run a second time, its satellites there already (made and
# propagated in place by every rank)
reports="percent.txt assets.txt revisit.txt approach.txt again.txt"
# the close approaches' report style, a user's own
mkdir -p "$XDG_DATA_HOME/pyx/Styles/Satellite"
cp "$here/../../data/catalog/Close_Approach.rst" "$XDG_DATA_HOME/pyx/Styles/Satellite/"

# alone
mkdir -p "$work/alone"
(cd "$work/alone" && PYX_CLUSTER_INPUT=$work/input0.tce "$pyx" --run "$work/study.cmd" >"$work/alone/replies" 2>"$out/alone.log") \
  || fail "the study alone failed (see $out/alone.log)"
for f in $reports; do [ -s "$work/alone/$f" ] || fail "the study alone wrote no $f"; done
[ "$(ls "$work"/alone/*.sa | wc -l)" -gt 2 ] || fail "the study alone saved no satellites near the primary"
grep -q "Satellite/Primary /Application/PYX/Scenario/Spread/Satellite/" "$work/alone/replies" \
  || fail "the close approach alone found no satellite near the primary"
[ "$(awk '/^---/ {rows = 1; next} rows && NF' "$work/alone/approach.txt" 2>/dev/null | wc -l)" -gt 0 ] \
  || fail "the close approach report alone lists no approach"

# spread: each rank in a folder of its own, all given the same input
for n in 1 2 3; do
  for ((r = 0; r < n; r++)); do mkdir -p "$work/np$n/rank$r"; done
  # two ranks of two threads each: their blocks are packed in two parts side by side
  jobs=1
  [ "$n" = 2 ] && jobs=2
  mkdir -p "$work/np$n/trace"
  if ! PYX_JOBS=$jobs PYX_CLUSTER_TRACE=$work/np$n/trace mpirun -np "$n" bash -c "cd '$work/np$n/rank'\$OMPI_COMM_WORLD_RANK && PYX_CLUSTER_INPUT='$work/input0.tce' exec '$pyx' --run '$work/study.cmd'" \
       >"$work/np$n/replies" 2>"$out/np$n.log"; then
    fail "mpirun -np $n failed (see $out/np$n.log)"
    continue
  fi
  cmp -s "$work/alone/replies" "$work/np$n/replies" || fail "mpirun -np $n printed other replies than the run alone"
  for f in $reports; do
    same_report "$work/alone/$f" "$work/np$n/rank0/$f" || fail "mpirun -np $n: $f differs from the run alone"
  done
  # the scenario saved after the close approach: its kept satellites as one process makes them
  # (their colours follow the order satellites are made in)
  for f in "$work"/alone/*.sa "$work"/alone/*.sc; do
    cmp -s "$f" "$work/np$n/rank0/${f##*/}" || fail "mpirun -np $n: the saved ${f##*/} differs from the run alone's"
  done
  for ((r = 1; r < n; r++)); do
    left=$(ls -A "$work/np$n/rank$r")
    [ -z "$left" ] || fail "mpirun -np $n: rank $r wrote $left"
  done
  grep -q "on $n processes" "$out/np$n.log" || [ "$n" = 1 ] || fail "mpirun -np $n: rank 0 does not say it ran on $n processes"
  if [ "$n" != 1 ]; then
    # the grid's regions (level 0) and its points were shared out: rank 0 searched only some
    for what in "at level 0: [0-9]* of the [0-9]* regions searched by this process" \
                "regions with points searched by this process"; do
      line=$(grep -m1 "$what" "$out/np$n.log" || true)
      searched=$(sed -n 's/.*: \([0-9]*\) of the \([0-9]*\) regions.*/\1 \2/p' <<<"$line")
      read -r mine total <<<"${searched:-0 0}"
      { [ "$total" -gt 0 ] && [ "$mine" -gt 0 ] && [ "$mine" -lt "$total" ]; } \
        || fail "mpirun -np $n: rank 0 did not search a share of the coverage grid (\"$line\")"
    done
    # the points went to the others as they are stored, not decoded and stored again
    if ! grep -q "the others' points read from $((n - 1)) processes as they are stored" "$out/np$n.log" ||
       grep -q "the others' points read from .* as lists" "$out/np$n.log"; then
      fail "mpirun -np $n: the points were not sent as they are stored"
    fi
    # the reports' and the drawing's work on the points (and Percent Coverage's on its samples) was
    # shared out: at each of its steps every rank worked out a block of its own, and the blocks
    # tile the items
    for step in "the figure-of-merit drawing" "the coverage runs" "the covered areas" "the figure-of-merit values"; do
      why=$(python3 - "$n" "$step" "$work/np$n/trace" <<'PY'
import re, sys
n, step, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3]
line = re.compile(re.escape(step) + r" of .*: items (\d+) to (\d+) of (\d+) worked out here")
calls = []  # per rank, the blocks of each call in turn
for r in range(n):
    try:
        with open(f"{folder}/rank-{r}.log") as f:
            calls.append([(int(m[3]), int(m[1]), int(m[2])) for m in map(line.search, f) if m])
    except OSError:
        calls.append([])
if not calls[0] or any(len(c) != len(calls[0]) for c in calls):
    sys.exit(print("the ranks made", [len(c) for c in calls], "calls"))
for k in range(len(calls[0])):
    blocks = sorted(c[k] for c in calls)
    at = 0
    for total, begin, end in blocks:
        if total != blocks[0][0] or begin != at or end <= begin:
            sys.exit(print("call", k + 1, "was shared as", blocks))
        at = end
    if at != blocks[0][0]:
        sys.exit(print("call", k + 1, "was shared as", blocks))
PY
)
      [ -z "$why" ] || fail "mpirun -np $n: $step was not shared out among the ranks: $why"
    done
    grep -q "Of this process's share" "$out/np$n.log" || fail "mpirun -np $n: the close approach was not shared out"
    # rank 0 propagated its share of the kept satellites and installed the others' states
    line=$(grep -m1 "satellites shared out propagated by this process" "$out/np$n.log" || true)
    read -r mine total <<<"$(sed -n 's/.* \([0-9]*\) of the \([0-9]*\) satellites shared out.*/\1 \2/p' <<<"$line")"
    { [ "${total:-0}" -ge "$n" ] && [ "${mine:-0}" -gt 0 ] && [ "$mine" -le $(((total + n - 1) / n)) ]; } \
      || fail "mpirun -np $n: rank 0 did not propagate a share of the kept satellites (\"$line\")"
    # rank 0 searched the accesses of its share alone and installed what the others searched
    line=$(grep -m1 "accesses of the satellites shared out searched by this process" "$out/np$n.log" || true)
    read -r searched <<<"$(sed -n 's/.* \([0-9]*\) accesses of the satellites shared out.*/\1/p' <<<"$line")"
    { [ "${searched:-0}" -gt 0 ] && [ "$searched" -le $(((total + n - 1) / n)) ]; } \
      || fail "mpirun -np $n: rank 0 searched ${searched:-no} accesses of the $total satellites shared out (\"$line\")"
    line=$(grep -m1 "accesses of kept satellites searched in place by this process" "$out/np$n.log" || true)
    read -r inplace asked <<<"$(sed -n 's/.* \([0-9]*\) of the \([0-9]*\) accesses of kept.*/\1 \2/p' <<<"$line")"
    { [ "${asked:-0}" -ge "$total" ] && [ "${inplace:-1}" = $((asked - total)) ]; } \
      || fail "mpirun -np $n: rank 0 searched again accesses the others sent (\"$line\")"
    # rank 0 checked the fields of its share of the catalogue's sets alone, and said the faults
    # of every set as the run alone says them, in the same order
    line=$(grep -m1 "sets of the catalogue checked by this process" "$out/np$n.log" || true)
    read -r mine total <<<"$(sed -n 's/.* \([0-9]*\) of the \([0-9]*\) sets of the catalogue.*/\1 \2/p' <<<"$line")"
    { [ "${total:-0}" = 1499 ] && [ "${mine:-0}" = $(((total + n - 1) / n)) ]; } \
      || fail "mpirun -np $n: rank 0 did not check a share of the catalogue's sets (\"$line\")"
    faults() { grep -o "catalog\.tce line [0-9]*: .*" "$1"; }
    # read by each of the two close approaches
    [ "$(faults "$out/alone.log" | wc -l)" = 18 ] || fail "the run alone did not say the catalogue's 9 faults at each close approach"
    cmp -s <(faults "$out/alone.log") <(faults "$out/np$n.log") \
      || fail "mpirun -np $n: rank 0 said other faults of the catalogue than the run alone"
    grep -q "1497 candidate satellites found in Satellite Database" "$out/np$n.log" \
      || fail "mpirun -np $n: rank 0 does not count the catalogue's 1497 sets kept"
    # rank 0 date-tested its share of the catalogue, not the whole of it
    whole=$(sed -n 's/.* \([0-9]*\) candidate satellites remain after date and propagation test.*/\1/p' "$out/alone.log" | head -1)
    part=$(sed -n "s/.*Of this process's share, \([0-9]*\) candidate satellites remain after date and propagation test.*/\1/p" "$out/np$n.log" | head -1)
    { [ -n "$whole" ] && [ -n "$part" ] && [ "$part" -gt 0 ] && [ "$part" -lt "$whole" ]; } \
      || fail "mpirun -np $n: rank 0 date-tested ${part:-no} sets of the catalogue's ${whole:-?}"
  fi
done

# a trace folder that cannot be written to: each rank says so once, and the run goes on
printf 'NEW / Scenario Traced\nSETTIMEPERIOD */ "1 Jul 2007 12:00:00.00" "1 Jul 2007 13:00:00.00"\nNEW / */Satellite Lone\n' >"$work/traced.cmd"
mkdir -p "$work/traced"
if ! PYX_CLUSTER_TRACE=$work/no/such/folder mpirun -np 2 bash -c "cd '$work/traced' && exec '$pyx' --run '$work/traced.cmd'" \
     >"$work/traced/replies" 2>"$out/traced.log"; then
  fail "a run whose trace folder is missing failed (see $out/traced.log)"
fi
for r in 0 1; do
  said=$(grep -c "pyx: rank $r: the trace PYX_CLUSTER_TRACE names cannot be written to $work/no/such/folder/rank-$r.log: No such file or directory; the run goes on untraced" "$out/traced.log")
  [ "$said" = 1 ] || fail "rank $r said $said times that its trace cannot be written (see $out/traced.log)"
done
grep -q "3 commands, 0 failed, on 2 processes" "$out/traced.log" || fail "the run without its trace did not run its 3 commands (see $out/traced.log)"

# one rank cannot read its input: every rank stops, rank 0 says which, where and why
mkdir -p "$work/broken"
rc=0
timeout $((120 * ${PYX_TEST_SLOWDOWN:-1})) mpirun -np 3 bash -c "cd '$work/broken' && PYX_CLUSTER_INPUT='$work/input'\$OMPI_COMM_WORLD_RANK'.tce' exec '$pyx' --run '$work/study.cmd'" \
  >"$work/broken/replies" 2>"$out/broken.log" || rc=$?
[ "$rc" = 124 ] && fail "a run with a failing rank did not end (mpirun timed out)"
[ "$rc" = 0 ] && fail "a run with a failing rank ended with 0"
grep -q "pyx: rank 1 failed on command 20 'TLEFILELOAD \* \${PYX_CLUSTER_INPUT}': .*$work/input1.tce.*; every rank stops" "$out/broken.log" \
  || fail "rank 0 does not name rank 1, its command and its reason (see $out/broken.log)"

[ "$failures" = 0 ] && echo "cluster run: 1, 2 and 3 ranks wrote what one process writes; a failing rank stopped them all"
exit $((failures > 0))
