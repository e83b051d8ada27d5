#!/bin/bash
# A new map window as the windowed program shows it, on the virtual display (run by
# user_walk.sh in its set-up): the scenario picked in the browser, Tools > New Map Window;
# the new window's grab shows its tool bar with every button along its top and its status
# bar's panes along its bottom, as the Application's display switches ask.
set -eu
trap 'echo "map bars walk: stopped at line $LINENO"' ERR
export WALK_NAME="map bars walk"
. "$(dirname "$0")/walk_lib.sh"
rm -f "$out"/*.ppm "$out"/*.png
start_pyx
maps() { xdotool search --onlyvisible --name "2D Map" 2>/dev/null | sort; }
before=$(maps)
# the browser as large as the screen's left, the map windows aside
xdotool windowsize "$main" 640 900
for w in $before; do move_window "$w" 1700 0 || true; done
wait_for 30 "the main window to be 640x900" sized_as "$main" 640 900 || true
shot_until browser root 30 "the browser to show the scenario Default" where_in browser QTreeWidget Default 0 0 640 900 || true
click_in browser QTreeWidget Default 0 0 640 900 || fail "no scenario Default in the browser"
tools_entry "New Map Window" n
new=""
for _ in $(seq 1 120); do
  new=$(comm -13 <(echo "$before") <(maps) | head -1)
  [ -n "$new" ] && break
  sleep 0.5
done
[ -n "$new" ] || fail "Tools > New Map Window opened no map window"
echo "map bars walk: the new map window is \"$(xdotool getwindowname "$new")\""
move_window "$new" 0 0 || fail "the new map window did not move"
xdotool windowsize "$new" 900 600
wait_for 30 "the new map window to be 900x600" sized_as "$new" 900 600 || true
# a loaded machine paints late: grabbed until both bars are seen, up to 40 tries
for i in $(seq 1 40); do
  shot_window map "$new"
  "$MAP_BARS_CHECK" "$out/map.ppm" 17 >"$out/map.found" 2>"$out/map.why" && break
  [ "$i" = 40 ] && { cat "$out/map.found" "$out/map.why"; "$WALK_CHECK" --png "$out/map.ppm" "$out/map.png" || true; fail "the new map window does not show its bars"; }
  sleep 1
done
cat "$out/map.found"
"$WALK_CHECK" --png "$out/map.ppm" "$out/map.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "map bars walk: done; grabs in $out"
