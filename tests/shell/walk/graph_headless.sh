#!/bin/bash
# Graph pictures of a run without a display: `pyx --run` (no DISPLAY, Qt offscreen) loads the
# bundled default scenario and saves the shipped satellite graphs with GRAPH ... SAVEAS; each
# file must be a PNG of the chart's size that shows more than its background, and a graph
# asked into a folder that is not there fails its command.
#   graph_headless.sh PYX DATA_DIR OUT_DIR
set -eu
pyx=$1 data=$2 out=$3
. "$(dirname "$0")/headless_lib.sh"
headless_setup "graph headless" "$data" "$out"
styles=("Altitude" "Latitude Longitude" "Beta Angle")
{
  echo 'LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc'
  for s in "${styles[@]}"; do echo "GRAPH */Satellite/Sat1 SAVEAS \"$s\" $out/${s// /_}.png"; done
  echo "GRAPH */Satellite/Sat1 SAVEAS \"Altitude\" $work/nowhere/alt.png"
} >"$work/graphs.cmd"
rc=0
(cd "$work" && "$pyx" --run "$work/graphs.cmd" >"$out/graphs.log" 2>&1) || rc=$?
failures=0
[ "$rc" = 1 ] || { echo "graph headless: the run ended with $rc, not 1 (one graph cannot be saved)"; failures=1; }
grep -qF "5 commands, 1 failed" "$out/graphs.log" || { echo "graph headless: not 1 of 5 commands failed"; failures=1; }
[ ! -e "$work/nowhere" ] || { echo "graph headless: the missing folder was made"; failures=1; }
for s in "${styles[@]}"; do
  f="$out/${s// /_}.png"
  graph_png_ok "graph headless" "$f" || failures=1
done
[ "$failures" = 0 ] || tail -20 "$out/graphs.log"
exit $failures
