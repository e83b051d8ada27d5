#!/bin/bash
# The animation and a graph click in the windowed program, inside the virtual display (see
# anim_walk.sh). The user's copy of the default scenario, its map at high resolution at every
# zoom, gets 100 SGP4 satellites (each with its ground track and label); its map window made
# 1920 x 1080, the animation runs: its frames a second are printed, from the clock's advance
# over the wall time and as the clock itself counts them.
# Then a graph of 100 000 points is shown and clicked: the time until the program answers
# again is printed beside the time it answers without a click. The figures are for the
# reader; only a floor that any working program clears is asserted.
set -eu
trap 'echo "anim walk: stopped at line $LINENO"' ERR
export WALK_NAME="anim walk"
. "$(dirname "$0")/walk_lib.sh"
# a command that must succeed (its acknowledgements first); what it answered in `reply`
must() {
  reply=$(pyx_command "ZEPCONTROL / ACKON"$'\n'"$1") || fail "no reply to \"$1\" on port $port"
  [ "${reply:0:6}" = ACKACK ] || fail "\"$1\" answered \"$reply\""
  reply=${reply:6}
}
now_ms() { date +%s%3N; }
# the map at high resolution at every zoom
sed -i -e 's/^\( *Resolution \+\)VeryLow/\1High/' -e 's/^\( *SwapMapResolution \+\)Yes/\1No/' "$WALK_USER/Default.sc"
grep -q "Resolution  *High" "$WALK_USER/Default.sc" || fail "the copy's map section has no resolution to set"
# 100 element sets: one near-Earth orbit in ten planes of ten, at the scenario's start
/usr/bin/python3 - "$WALK_USER/hundred.tce" <<'PY'
import sys
def check(line):
    return sum(1 if c == '-' else int(c) if c.isdigit() else 0 for c in line[:68]) % 10
with open(sys.argv[1], "w") as f:
    for k in range(100):
        n = 40000 + k
        raan, anomaly = 36.0 * (k // 10), 36.0 * (k % 10)
        l1 = "1 %05dU 07001A   07182.50000000  .00000000  00000-0  10000-4 0  999" % n
        l2 = "2 %05d %8.4f %8.4f 0010000  90.0000 %8.4f 14.20000000%5d" % (n, 53.0 + k % 7, raan, anomaly, 1)
        assert len(l1) == 68 and len(l2) == 68, (len(l1), len(l2))
        f.write("%s%d\n%s%d\n" % (l1, check(l1), l2, check(l2)))
PY
start_pyx
must "UNLOAD / *"
must "LOAD / Scenario $WALK_USER/Default.sc"
must "TLEFILELOAD * $WALK_USER/hundred.tce"
must "ALLINSTANCENAMES /"
sats=$(grep -o 'Satellite/tle-4[0-9]*' <<<"$reply" | wc -l)
[ "$sats" = 100 ] || fail "TLEFILELOAD made $sats of the 100 satellites"
map=$(window "^2D Map") || fail "the scenario has no map window"
move_window "$map" 0 0 || fail "the map window did not move"
xdotool windowsize "$map" 1920 1080
wait_for 30 "the map window to be 1920 x 1080" sized_as "$map" 1920 1080 || true
read -r mw mh < <(xdotool getwindowgeometry "$map" | awk '/Geometry/ { split($2, g, "x"); print g[1], g[2] }')
echo "anim walk: map window $mw x $mh"
# 10 s a cycle: a day is 8640 cycles, more than the run below goes through
must "ANIMATE * TimeStep 10"
must "ANIMATE * Reset"
must "GETANIMTIME *"
from=$reply
# the clock as fast as it goes (its high-speed mode): a cycle once the one before is shown
t0=$(now_ms)
must "ANIMATE * Start"
sleep 5
must "ANIMATE * FrameRate"
rate=$(tr -dc '0-9.' <<<"${reply:40}")  # after the reply's 40-byte header
must "ANIMATE * Pause"
t1=$(now_ms)
must "GETANIMTIME *"
to=$reply
shot_window anim "$map"
# the cycles from the clock's advance, over the wall time from Start to Pause
read -r cycles fps < <(/usr/bin/python3 - "$from" "$to" $((t1 - t0)) <<'PY'
import sys, datetime, re
# the reply's date, between its quotes
f = lambda s: datetime.datetime.strptime(re.search(r'"([^"]+)"', s).group(1), "%d %b %Y %H:%M:%S.%f")
n = round((f(sys.argv[2]) - f(sys.argv[1])).total_seconds() / 10)
print(n, "%.1f" % (n * 1000.0 / int(sys.argv[3])))
PY
)
echo "anim walk: $cycles cycles in $((t1 - t0)) ms, $fps frames/s (the clock's own count: $rate) with 100 satellites on a ${mw}x${mh} map at high resolution"
awk -v r="$fps" 'BEGIN { exit !(r >= 1) }' || fail "the animation showed $fps frames/s"
# a graph of the day at 0.864 s: 100 001 points
must "GRAPH */Satellite/Sat1 DISPLAY \"Altitude\" \"1 Jul 2007 12:00:00.00\" \"2 Jul 2007 12:00:00.00\" 0.864"
graph=$(window "Altitude") || fail "GRAPH DISPLAY showed no graph window"
move_window "$graph" 0 0 || fail "the graph window did not move"
xdotool windowsize "$graph" 900 600
wait_for 30 "the graph window to be 900 x 600" sized_as "$graph" 900 600 || true
shot_window graph "$graph"
# a click and, a moment after it, a command: one thread serves both, so the reply waits for
# the click's answer. In the plot (the nearest of the 100 001 points is found) and, beside
# it, on the window's title line (nothing to find): the difference is the pick.
click_then_ask() {
  local t0 t1
  xdotool mousemove --window "$graph" "$1" "$2"
  sleep 0.5
  t0=$(now_ms)
  xdotool click 1
  sleep 0.1
  must "GETANIMTIME *"
  t1=$(now_ms)
  echo $((t1 - t0 - 100))
}
plot=() off=()
for i in 1 2 3 4 5; do
  plot+=("$(click_then_ask $((300 + 40 * i)) 250)")
  off+=("$(click_then_ask $((300 + 40 * i)) 8)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
echo "anim walk: a click on the 100 001-point graph answered in $(median "${plot[@]}") ms, one on its title line in $(median "${off[@]}") ms (medians of 5; each with the command after it)"
shot_window graph-clicked "$graph"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "anim walk: done"
