#!/bin/bash
# Every shipped style of the radar, chain, coverage and access providers run on the add-ons'
# demonstration scenario (data/PyxData/Scenarios/Constellation) by `pyx --run` without a
# display (with a transmitter at Canberra, a receiver on Lead11 and the chain Radio between
# them added for the link budget): each GETREPORT answers its column titles and at least one row (the radar's SAR
# report only its titles: the demo radar has no SAR mode), each GRAPH SAVEAS writes a PNG that
# shows its first series in red (more of it than the legend line). CHAINS30 is set so that the chain's cost providers exist.
#   styles_demo.sh PYX DATA_DIR OUT_DIR
set -eu
pyx=$1 data=$2 out=$3
. "$(dirname "$0")/headless_lib.sh"
headless_setup "styles demo" "$data" "$out"
export CHAINS30=1
radar=*/Facility/Canberra/Radar/Tracker sat=*/Satellite/Lead11
reports=()  # object<TAB>style<TAB>rows wanted
for s in "Radar Geometry" "Radar Antenna" "Radar Environment" "Radar RCS" "Radar Search and Track"; do
  reports+=("$radar	$s	1	$sat")
done
reports+=("$radar	Radar SAR	0	$sat")
for s in "System Properties" "SearchTrack Properties" "SAR Properties"; do reports+=("$radar	$s	1	"); done
for s in "Object Access" "Strand Access" "Time Ordered Access" "Complete Access" "Event Angle Between" "Range Data" \
         "Complete Cost Access" "Strand Cost Access" "Cost Data"; do
  reports+=("*/Chain/Relay	$s	1	")
done
# what needs a chain of two objects
for s in "Event Data" "TCA Ephemeris Data" "Access Data" "Access AER Data" "Base Object Data"; do reports+=("*/Chain/Pass	$s	1	"); done
# a link budget needs a chain from a transmitter to a receiver: Radio, made below
reports+=("*/Chain/Radio	Link Information	1	")
graphs=("*/Facility/Canberra	AER	$sat" "$radar	Radar SNR	$sat" "*/Chain/Relay	Angle Between	"
        "*/CoverageDefinition/Cover/FigureOfMerit/Assets	Value by Time	" "*/Satellite/Lead	Altitude	"
        "*/Satellite/Lead	Eclipse	")
{
  echo 'LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Constellation/Constellation.sc'
  echo "COMPUTEACCESSES */CoverageDefinition/Cover"
  echo "NEW / */Facility/Canberra/Transmitter Uplink"
  echo "NEW / */Satellite/Lead11/Receiver Onboard"
  echo "NEW / */Chain Radio"
  echo "ADDOBJECT */Chain/Radio Facility/Canberra/Transmitter/Uplink"
  echo "ADDOBJECT */Chain/Radio Satellite/Lead11/Receiver/Onboard"
  for r in "${reports[@]}"; do
    IFS=$'\t' read -r obj style rows other <<<"$r"
    echo "GETREPORT $obj \"$style\" $other"
  done
  for g in "${graphs[@]}"; do
    IFS=$'\t' read -r obj style other <<<"$g"
    echo "GRAPH $obj SAVEAS \"$style\" $out/${style// /_}.png $other"
  done
} >"$work/styles.cmd"
rc=0
(cd "$work" && "$pyx" --run "$work/styles.cmd" >"$out/styles.out" 2>"$out/styles.err") || rc=$?
failures=0
[ "$rc" = 0 ] || { echo "styles demo: the run ended with $rc"; grep "failed" "$out/styles.err" | head -20; failures=1; }
wanted=()
for r in "${reports[@]}"; do
  IFS=$'\t' read -r obj style rows other <<<"$r"
  wanted+=("$style=$rows")
done
/usr/bin/python3 - "$out/styles.out" "${wanted[@]}" <<'PY' || failures=1
import sys
raw = open(sys.argv[1], "rb").read()
wanted = [w.rsplit("=", 1) for w in sys.argv[2:]]
# each reply packet stands behind its header line "GETREPORT <length>": a count, then that
# many packets (the column titles, one packet per row and an empty end)
packets = []
for line in raw.decode().split("\n"):
    if line.startswith("GETREPORT"):
        packets.append("")
    elif line.strip() and packets:
        packets[-1] += line.strip()
bad, k = 0, 0
for style, rows in wanted:
    if k >= len(packets):
        print("styles demo: no reply for \"%s\"" % style)
        sys.exit(1)
    count = int(packets[k])
    body = packets[k + 1:k + 1 + count]
    k += 1 + count
    titles, data = (body[0] if body else ""), [b for b in body[1:] if b]
    print("%-24s %3d rows  %s" % (style, len(data), titles[:80]))
    if int(rows) and (not titles.startswith('"') or not data):
        print("styles demo: \"%s\" gave no rows" % style)
        bad = 1
    if any(len(d.split(",")) < 2 for d in data):
        print("styles demo: \"%s\" has a row of one column" % style)
        bad = 1
sys.exit(bad)
PY
for g in "${graphs[@]}"; do
  IFS=$'\t' read -r obj style other <<<"$g"
  graph_png_ok "styles demo" "$out/${style// /_}.png" || failures=1
done
exit $failures
