#!/bin/bash
# A first start as a new user meets it, inside the virtual display (see user_walk.sh): pyx
# opens the bundled default scenario, whose map window must show the coastlines. The map
# window's picture is checked against the shoreline mask of tools/make_map_shot_mask.py
# (coast_walk_check.py). Then the scenario is closed: the Start Up dialog shows its two
# pictures and lists the shipped demonstration scenarios.
set -eu
export WALK_NAME="coast walk" WALK_DIR=$(cd "$(dirname "$0")" && pwd)
. "$WALK_DIR/walk_lib.sh"
trap 'echo "coast walk: stopped at line $LINENO"' ERR
free_port
"$WALK_PYX" -p "$port" >"$log" 2>&1 &
pid=$!
w=$(window "Working directory") || fail "no working-directory question"
typein "$w" "$WALK_USER"
map=$(window "^2D Map") || fail "the default scenario opened no map window"
wait_count "^Pyxarion$" 1 || fail "the splash window stays"
main=$(window "^Pyxarion$") || fail "no main window"
# the browser goes aside; the map window alone on the screen, painted
move_window "$main" 1700 0 || fail "the main window did not move aside"
xdotool windowraise "$map"
coasts_shown() { /usr/bin/python3 "$WALK_DIR/coast_walk_check.py" "$out/map.ppm" "$WALK_DIR/../../data/maps/shot/coast_mask.png" "$out"; }
shot_until map "$map" 60 "the map window to show the coastlines" coasts_shown || true
shot screen
coasts_shown || fail "the default map shows no coastlines where the mask has them"
grep -q "Cannot load" "$log" && fail "the default scenario did not load"
# the scenario closed: the Start Up dialog with its two pictures and the shipped demos
move_window "$main" 0 0 || fail "the main window did not move back"
focus "$main"
xdotool mousemove --window "$main" 200 300 click 1
xdotool key ctrl+q
su=$(window "Start Up$") || fail "closing the scenario offered no Start Up dialog"
scenario_picture() { "$WALK_CHECK" --bitmap "$out/startup.ppm" "$PYX_HOME/PyxData/Pixmaps/Scenario.png"; }
shot_until startup "$su" 60 "the Start Up dialog to draw Scenario.png" scenario_picture || true
"$WALK_CHECK" --png "$out/startup.ppm" "$out/startup.png"
"$WALK_CHECK" --bitmap "$out/startup.ppm" "$PYX_HOME/PyxData/Pixmaps/Scenario.png" >/dev/null ||
  fail "the Start Up dialog does not draw the new-scenario picture Scenario.png"
# the large picture (beyond the checker's sizes): most of its pixels, colour for colour
/usr/bin/python3 - "$out/startup.png" "$PYX_HOME/PyxData/Pixmaps/StartupWiz.png" <<'PY' ||
import sys
from PIL import Image
shot, pic = (Image.open(f).convert("RGB") for f in sys.argv[1:3])
want = {}
for c in pic.getdata():
    want[c] = want.get(c, 0) + 1
have = {}
for c in shot.getdata():
    if c in want:
        have[c] = have.get(c, 0) + 1
common = sum(min(n, have.get(c, 0)) for c, n in want.items())
print("StartupWiz.png: %d of its %d pixels' colours on the dialog" % (common, pic.width * pic.height))
sys.exit(0 if common >= 0.9 * pic.width * pic.height else 1)
PY
  fail "the Start Up dialog does not draw its picture StartupWiz.png"
for demo in Default Constellation; do
  where startup QListWidget "$demo" >/dev/null || fail "the Start Up dialog does not list the demo $demo"
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "coast walk: done"
