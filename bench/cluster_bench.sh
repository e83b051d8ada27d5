#!/bin/bash
# Studies spread over processes on this machine beside one process: a coverage study (1 degree
# global grid, a 24-satellite Walker constellation, one day) and a close approach (a 20 000-set
# synthetic catalogue against one primary, seven days), each through `mpirun -np N pyx --run`
# with N = 1, 2 and 4 ranks of PYX_JOBS=2 threads. A study's time is taken two ways, each the
# median of RUNS: the whole run's less the same command file without its heavy commands
# (start-up, MPI's own and the set-up), and the heavy commands' own span in the runs' traces
# (PYX_CLUSTER_TRACE: on rank 0, from the ranks' agreement after the command before them to that
# after the last), which MPI's start-up, varying from run to run by a tenth of a second on 4
# ranks, does not blur. The parallel efficiency is T1 / (N x TN), of each. Outputs are compared
# with the single rank's.
# Each rank is bound to PYX_JOBS cores of its own: the first cores of the machine, or those of
# CLUSTER_BENCH_CPUS ("7-14": ranks in turn on 7-8, 9-10 ...; or a list such as
# "12,13,8,9,3,4,6,7", taken in turn: away from cores others pin their work to), or as
# CLUSTER_BENCH_BIND says ("--bind-to none" for none). The machine's load
# average is printed with each study's numbers: on a shared machine it distorts them.
#   bench/cluster_bench.sh PYX [RUNS]     (a Release build: scripts/bench builds one)
# STUDIES="approach" (or "coverage") runs one study alone. CLUSTER_BENCH_PHASES=1 prints, for
# each number of ranks, the milliseconds rank 0's last traced run spent between its traced
# steps of the heavy commands (where a spread run's time goes).
set -eu
pyx=$(readlink -f "$1") runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
command -v mpirun >/dev/null || { echo "cluster bench: mpirun is missing (scripts/deps.sh installs openmpi-bin)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share
export PYX_HOME=${PYX_HOME:-$here/../data} PYX_JOBS=2
read -r -a bind <<<"${CLUSTER_BENCH_BIND:---map-by slot:PE=$PYX_JOBS --bind-to core}"
if [ -n "${CLUSTER_BENCH_CPUS:-}" ] && [ -z "${CLUSTER_BENCH_BIND:-}" ]; then
  # "7-14" or a list "12,13,8,9,3,4,6,7" (the quiet cores of a shared machine)
  if [[ "$CLUSTER_BENCH_CPUS" == *,* ]]; then
    IFS=, read -r -a cpus <<<"$CLUSTER_BENCH_CPUS"
  else
    mapfile -t cpus < <(seq "${CLUSTER_BENCH_CPUS%-*}" "${CLUSTER_BENCH_CPUS#*-}")
  fi
  [ ${#cpus[@]} -ge $((4 * PYX_JOBS)) ] ||
    { echo "cluster bench: CLUSTER_BENCH_CPUS=$CLUSTER_BENCH_CPUS holds fewer than 4 ranks of $PYX_JOBS cores"; exit 2; }
  for ((r = 0; r < 4; r++)); do
    slot=$(IFS=,; echo "${cpus[*]:$((r * PYX_JOBS)):$PYX_JOBS}")
    echo "rank $r=localhost slot=$slot"
  done >"$work/ranks"
  bind=(--rankfile "$work/ranks")
fi
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1
mkdir -p "$HOME"

cat >"$work/coverage.cmd" <<'CMD'
NEW / Scenario Bench
SETTIMEPERIOD */ "1 Jul 2007 00:00:00.00" "2 Jul 2007 00:00:00.00"
SETEPOCH */ "1 Jul 2007 00:00:00.00"
NEW / */Satellite Lead
SETSTATECLASSICAL */Satellite/Lead TwoBody "1 Jul 2007 00:00:00.00" "2 Jul 2007 00:00:00.00" 60 J2000 "1 Jul 2007 00:00:00.00" 7178137.0 0.0 55.0 0 0 0
WALKER */Satellite/Lead 6 4 1 360 YES Ring
NEW / */CoverageDefinition Cover
COVGRID */CoverageDefinition/Cover RESOLUTION LATLON 1
ASSIGNASSET */CoverageDefinition/Cover */Constellation/Ring
NEW / */CoverageDefinition/Cover/FigureOfMerit Revisit
FOMDEFINE */CoverageDefinition/Cover/FigureOfMerit/Revisit DEFINITION REVISITTIME MAXIMUM
COMPUTEACCESSES */CoverageDefinition/Cover
REPORT */CoverageDefinition/Cover SAVEAS "Percent Coverage" percent.txt
REPORT */CoverageDefinition/Cover/FigureOfMerit/Revisit SAVEAS "Overall Value" revisit.txt
CMD
python3 "$here/../tools/make_synthetic_catalog.py" 20000 "$work/catalog.tce"
head -3 "$work/catalog.tce" >"$work/primary.tce"
cat >"$work/approach.cmd" <<CMD
NEW / Scenario Bench
SETTIMEPERIOD */ "14 Mar 2022 12:00:00.00" "21 Mar 2022 12:00:00.00"
SETEPOCH */ "14 Mar 2022 12:00:00.00"
NEW / */Satellite P
TLEFILELOAD * $work/primary.tce PROPON 60 "14 Mar 2022 12:00:00.00" "21 Mar 2022 12:00:00.00" */Satellite/P
SETKAZDATABASE */Satellite/P $work/catalog.tce
CLOSEAPPROACH */Satellite/P RANGE 50000
REPORT */Satellite/P SAVEAS "Close Approach" approach.txt
CMD
# the close approaches' report style, a user's own
mkdir -p "$XDG_DATA_HOME/pyx/Styles/Satellite"
cp "$here/../tests/data/catalog/Close_Approach.rst" "$XDG_DATA_HOME/pyx/Styles/Satellite/"
grep -v '^COMPUTEACCESSES\|^REPORT' "$work/coverage.cmd" >"$work/coverage.base.cmd"
grep -v '^CLOSEAPPROACH\|^REPORT' "$work/approach.cmd" >"$work/approach.base.cmd"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# median wall seconds of RUNS runs of FILE on N ranks, outputs kept from the last in DIR; with
# FROM (the number of the command before the heavy ones), "WALL SPAN": the medians of the wall
# seconds and of the heavy commands' span in the traces
wall() {
  local n=$1 file=$2 dir=$3 from=${4:-} t times=() spans=()
  mkdir -p "$dir"
  for ((k = 0; k < runs; k++)); do
    rm -rf "$dir/trace" && mkdir -p "$dir/trace"
    (cd "$dir" && PYX_CLUSTER_TRACE=${from:+$dir/trace} /usr/bin/time -o "$dir/time" -f %e mpirun "${bind[@]}" -np "$n" "$pyx" --run "$file" >"$dir/replies" 2>"$dir/log") \
      || { echo "cluster bench: $file on $n ranks failed (see the log below)" >&2; tail -5 "$dir/log" >&2; }
    times+=("$(tail -1 "$dir/time")")
    [ -n "$from" ] || continue
    # rank 0's clock (each process counts from its own start): from the agreement after the
    # command before the heavy ones to that after the last command (one rank: the commands' ends)
    spans+=("$(awk -v from="$from" '
      $2 == "done" && $3 == "command" { k = $4 + 0; at = $1; if (k == from) start = at; stop = at }
      $2 == "agreed" { if (k == from) start = $1; stop = $1 }
      END { printf "%.3f", stop - start }' "$dir/trace/rank-0.log")")
  done
  printf '%s' "$(printf '%s\n' "${times[@]}" | median)"
  [ -z "$from" ] || printf ' %s' "$(printf '%s\n' "${spans[@]}" | median)"
  echo
}

for study in ${STUDIES:-coverage approach}; do
  echo "== $study (median of $runs; study: the run less the run without its heavy commands, traced: their span in the trace; load $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%6s %8s %8s %8s %11s %8s %11s\n' ranks whole base study efficiency traced efficiency
  t1= s1=
  from=$(grep -c . "$work/$study.base.cmd")
  for n in 1 2 4; do
    read -r whole span <<<"$(wall "$n" "$work/$study.cmd" "$work/$study.$n" "$from")"
    base=$(wall "$n" "$work/$study.base.cmd" "$work/$study.base.$n")
    t=$(awk -v a="$whole" -v b="$base" 'BEGIN {printf "%.3f", a - b}')
    [ -n "$t1" ] || t1=$t s1=$span
    eff=$(awk -v a="$t1" -v b="$t" -v n="$n" 'BEGIN {printf "%.3f", a / (n * b)}')
    effSpan=$(awk -v a="$s1" -v b="$span" -v n="$n" 'BEGIN {printf "%.3f", a / (n * b)}')
    printf '%6d %8s %8s %8s %11s %8s %11s   load %s\n' "$n" "$whole" "$base" "$t" "$eff" "$span" "$effSpan" "$(cut -d' ' -f1-3 /proc/loadavg)"
    if [ -n "${CLUSTER_BENCH_PHASES:-}" ]; then
      awk -v from="$from" '
        $2 == "done" && $3 == "command" { k = $4 + 0 }
        k >= from {
          step = $2 == "done" ? "command " k : $2 == "T" ? substr($0, index($0, "T ") + 2) : $2
          if (last != "") { printf "%s%.1f %s", sep, 1000 * ($1 - last), step; sep = "; " }
          last = $1
        }
        END { print "" }' "$work/$study.$n/trace/rank-0.log" | sed 's/^/   rank 0, ms to each step: /'
    fi
    if [ "$n" != 1 ]; then
      cmp -s "$work/$study.1/replies" "$work/$study.$n/replies" || echo "   the replies of $n ranks differ from 1 rank's"
      for f in percent.txt revisit.txt approach.txt; do
        [ -f "$work/$study.1/$f" ] || continue
        cmp -s <(tail -n +2 "$work/$study.1/$f") <(tail -n +2 "$work/$study.$n/$f") || echo "   $f of $n ranks differs from 1 rank's"
      done
    fi
  done
done
