#!/bin/bash
# A first start as a new user meets it, inside the virtual display (see user_walk.sh): pyx
# opens the bundled default scenario, whose map window must show the coastlines. The map
# window's picture is checked against the shoreline mask of tools/make_map_shot_mask.py
# (coast_walk_check.py).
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
xdotool windowmove "$main" 1700 0
xdotool windowraise "$map"
sleep 4
shot_window map "$map"
shot screen
/usr/bin/python3 "$WALK_DIR/coast_walk_check.py" "$out/map.ppm" "$WALK_DIR/../../data/maps/shot/coast_mask.png" "$out" \
  || fail "the default map shows no coastlines where the mask has them"
grep -q "Cannot load" "$log" && fail "the default scenario did not load"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "coast walk: done"
