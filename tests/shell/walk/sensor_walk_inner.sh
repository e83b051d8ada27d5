#!/bin/bash
# A sensor tried as a new user tries it, on the virtual display (run by user_walk.sh in its
# set-up): in the user's copy of the default scenario a sensor is added to Sat1 from the class
# bar; its Definition page gets "Half Power" by keyboard and shows that sub-panel's group and
# half angle in place of the Simple Conic's "Cone Angle:"; Apply, OK and Ctrl+S leave a sensor
# file whose pattern, read back, is the Half Power one. Then the pattern tool: "Custom" by
# keyboard, "Pattern Tool...", three points picked on the map window, and the preview pattern
# drawn there in the sensor's colour.
set -eu
trap 'echo "sensor walk: stopped at line $LINENO"' ERR
export WALK_NAME="sensor walk"
. "$(dirname "$0")/walk_lib.sh"
rm -f "$out"/*.ppm "$out"/*.png
start_pyx
open_user_copy
png() { "$WALK_CHECK" --png "$out/$1.ppm" "$out/$1.png"; }
shot_until browser root 30 "the browser to show Sat1" where_in browser QTreeWidget Sat1 0 0 700 800 || true
click_in browser QTreeWidget Sat1 0 0 700 800 || fail "no Sat1 in the browser"
# the class bar's Sensor button, for the selected satellite
shot_until selected root 30 "the class bar's Sensor button" "$WALK_CHECK" --classbitmap "$out/selected.ppm" 281 || true
read -r sx sy < <("$WALK_CHECK" --classbitmap "$out/selected.ppm" 281) || fail "no Sensor button on the class bar"
before_count=$(object_count)
xdotool mousemove "$sx" "$sy" click 1
wait_for 60 "the new sensor among the scenario's objects" more_objects_than "$before_count" || fail "the Sensor button made no sensor"
# the new sensor is the current object: Ctrl+B opens its Basic sheet, on the Definition page
focus "$main"
xdotool key ctrl+b
sheet=$(window " - Basic Properties$") || fail "Ctrl+B opened no Basic sheet"
title=$(xdotool getwindowname "$sheet")
name=${title% - Basic Properties}
[ "$name" != Sat1 ] || fail "the new sensor is not the current object: Ctrl+B opened \"$title\""
echo "sensor walk: the new sensor is $name"
xdotool windowmove "$sheet" 0 0
shot_until definition "$sheet" 30 "the new sensor's Definition page" where_in definition QComboBox "Complex Conic" 0 0 1200 100 || true
# a new sensor has the first pattern type, Complex Conic, with its two groups
where_in definition QComboBox "Complex Conic" 0 0 1200 100 >/dev/null || fail "a new sensor's pattern-type combo box does not show \"Complex Conic\""
where_in definition QGroupBox "Clock Angle" 0 0 1200 300 >/dev/null || fail "a new sensor's Definition page shows no \"Clock Angle\" group"
# the pattern type by keyboard: the combo box's popup opened, H for Half Power, Return
click_text definition QComboBox "Complex Conic" || fail "no pattern-type combo box to open"
popup >/dev/null || fail "the pattern type's choice opened no list"
xdotool key H
xdotool key Return
shot_until halfpower "$sheet" 30 "the Half Power group's half angle" where_in halfpower QLabel "0.7241 (deg)" 0 0 1200 300 || true
png halfpower
read -r _ cy _ ch _ < <(where_in halfpower QComboBox "Half Power" 0 0 1200 100) || fail "the combo box does not show \"Half Power\""
# the group's title stands below the combo box that shows the same words
where_in halfpower QGroupBox "Half Power" 0 $((cy + ch)) 1200 100 >/dev/null || fail "choosing \"Half Power\" shows no \"Half Power\" group"
where_in halfpower QLabel "Frequency (GHz):" 0 0 1200 300 >/dev/null || fail "the Half Power group shows no \"Frequency (GHz):\""
# 14.5 GHz through a 1 m dish: a half angle of 10.5 / 14.5 deg
where_in halfpower QLabel "0.7241 (deg)" 0 0 1200 300 >/dev/null || fail "the Half Power group shows no half angle \"0.7241 (deg)\""
for gone in "Cone Angle:" "Clock Angle"; do
  if where_in halfpower QLabel "$gone" 0 0 1200 300 >/dev/null 2>&1; then fail "the Half Power page still shows \"$gone\""; fi
done
# (the buttons under the sheet, which is sized to its pages)
click_in halfpower QPushButton Apply 0 0 1280 1000 || fail "no Apply button"
click_in halfpower QPushButton OK 0 0 1280 1000 || fail "no OK button"
wait_count "^$name - Basic Properties$" 0 || fail "OK did not close the sheet"
# Ctrl+S saves the scenario, the sensor's file with it
focus "$main"
xdotool key ctrl+s
file=""
for _ in $(seq 1 "$(scaled 60)"); do
  file=$(find "$WALK_USER" -name "$name.sn" 2>/dev/null | head -1)
  [ -n "$file" ] && break
  sleep 0.5
done
[ -n "$file" ] || fail "Ctrl+S wrote no $name.sn under $WALK_USER"
written() { grep -q "^END Sensor" "$file"; }
wait_for 30 "$file to be written to its end" written || fail "$file has no end"
cp "$file" "$out/"
# the pattern read back: the one section of the pattern block is HalfPower, at 14.5 GHz
# through 1 m, its half angle 10.5 / 14.5 deg
awk '/^BEGIN Pattern/ { p = 1 } p { print } /^END Pattern/ { exit }' "$file" >"$out/pattern"
read -r kind freq diam half < <(awk '$1 == "BEGIN" && $2 != "Pattern" { k = $2 } $1 == "Frequency" { f = $2 }
  $1 == "AntennaDiameter" { d = $2 } $1 == "HalfAngle" { h = $2 } END { print k, f, d, h }' "$out/pattern")
[ "$kind" = HalfPower ] || fail "the saved $file holds a \"$kind\" pattern, not HalfPower: $(cat "$out/pattern")"
awk -v f="$freq" -v d="$diam" -v h="$half" 'BEGIN { exit !(f == 14.5 && d == 1 && (h - 10.5 / 14.5)^2 < 1e-16) }' ||
  fail "the saved HalfPower pattern is at $freq GHz, $diam m, half angle $half deg"
echo "sensor walk: $file holds the HalfPower pattern"
# the pattern tool: the sheet again, "Custom" by keyboard, its "Pattern Tool..." button
focus "$main"
xdotool key ctrl+b
sheet=$(window "^$name - Basic Properties$") || fail "Ctrl+B opened no second Basic sheet"
xdotool windowmove "$sheet" 0 0
shot_until again "$sheet" 30 "the sheet opened again at \"Half Power\"" where_in again QComboBox "Half Power" 0 0 1200 100 || true
read -r x y w h _ < <(where_in again QComboBox "Half Power" 0 0 1200 100) || fail "the sheet opened again does not show \"Half Power\""
pick $((x + w / 2)) $((y + h / 2)) Cu custom "$sheet" "the Custom page's \"Pattern Tool...\" button" \
  where_in custom QPushButton "Pattern Tool..." 0 0 1200 300 || true
click_in custom QPushButton "Pattern Tool..." 0 0 1200 300 || fail "the Custom page shows no \"Pattern Tool...\" button"
# the tool's window is named after the sensor and the page
tool=$(window "^$name-PtrnTool$") || fail "\"Pattern Tool...\" opened no \"$name-PtrnTool\" window"
map=$(xdotool search --name "^2D Map" 2>/dev/null | head -1)
[ -n "$map" ] || fail "the scenario has no map window"
# the sheet aside, the map at the screen's corner, the tool right of it
move_window "$sheet" 1700 0 || true
move_window "$map" 0 0 || fail "the map window did not move"
move_window "$tool" 1240 0 || fail "the pattern tool did not move"
shot_until tool "$tool" 30 "the pattern tool's \"Latitude, Longitude\"" where_in tool QComboBox "Latitude, Longitude" 0 0 300 300 || true
where_in tool QComboBox "Latitude, Longitude" 0 0 300 300 >/dev/null || fail "the pattern tool does not start in \"Latitude, Longitude\""
# the sensor's colour: its index in the saved file, the preferences' colour of that index
index=$(awk '$1 == "PatternColor" { print $2 }' "$file")
colour=$(awk '/^BEGIN Colors/ { c = 1; next } /^END Colors/ { c = 0 } c && NF == 1 { print $1 }' \
  "$PYX_HOME/PyxData/Defaults/_Default.ap" | sed -n "$((${index:-0} + 1))p")
[ -n "$colour" ] || fail "the sensor's colour $index is not among the preferences' colours"
echo "sensor walk: the sensor's colour is $index, $colour"
# the map shows the whole Earth over its window, longitude -180 at its left, latitude 90 at its
# top: the satellite's ground point at the tool's time (the animation's) and three points
# around it, well inside its horizon
# (a map opens with its tool bar and its status bar: the tool bar is put away by command, the
# status bar's 22 rows at the bottom are no map)
shot_window bar-on "$map"
pyx_command "WINDOW2D */ TOOLBAR OFF" >/dev/null || fail "no reply to WINDOW2D on port $port"
# the map redrawn where the bar stood, and still: two grabs alike after one that changed
bar_gone() {
  cp "$out/bar-off.ppm" "$out/bar-off-last.ppm" 2>/dev/null || true
  shot_window bar-off "$map"
  [ -f "$out/bar-off-last.ppm" ] &&
    [ "$("$WALK_CHECK" --changed "$out/bar-on.ppm" "$out/bar-off.ppm" | awk '{ print $5 }')" -gt 0 ] &&
    [ "$("$WALK_CHECK" --changed "$out/bar-off-last.ppm" "$out/bar-off.ppm" | awk '{ print $5 }')" = 0 ]
}
wait_for 30 "the map to redraw without its tool bar" bar_gone || true
read -r mw mh < <(xwininfo -id "$map" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 - 22 } END { print w, h }')
reply=$(pyx_command "POSITION */Satellite/Sat1") || fail "no reply to POSITION on port $port"
read -r word _ lat lon _ <<<"$reply"
[ "$word" = POSITION ] || fail "POSITION answers \"$reply\""
points=$(awk -v lat="$lat" -v lon="$lon" -v w="$mw" -v h="$mh" 'BEGIN {
  split("10 0 -8 -10 -8 10", d, " ")
  for (i = 1; i <= 6; i += 2) {
    a = lat + d[i]; o = lon + d[i + 1]; if (o < -180) o += 360; if (o > 180) o -= 360
    printf "%d %d\n", (o + 180) * w / 360, (90 - a) * h / 180
  }
}')
echo "sensor walk: Sat1 at $lat $lon; picks at" $points
shot before
# each pick waited for in the tool's list before the next
while read -r px py; do
  xdotool mousemove "$px" "$py" click 1
  IFS='|' read -r plat plon < <(awk -v x="$px" -v y="$py" -v w="$mw" -v h="$mh" 'BEGIN { printf "%9.4f|%10.4f\n", 90 - y * 180 / h, x * 360 / w - 180 }')
  shot_until tool-picked "$tool" 30 "the pick at $px $py in the tool's list" where_in tool-picked QTreeWidget "$plat" 0 0 300 240 || true
done <<<"$points"
# the preview pattern drawn through every pick
drawn_through() {
  local px py n
  while read -r px py; do
    read -r n _ < <("$WALK_CHECK" --colour "$out/picked.ppm" "$colour" $((px - 8)) $((py - 8)) 17 17 "$out/before.ppm")
    [ "$n" -ge 5 ] || return 1
  done <<<"$points"
}
shot_until picked root 30 "the preview pattern through the picks" drawn_through || true
png picked
shot_window tool-picked "$tool"
png tool-picked
# the three picks as the tool's rows, in their order: each one's latitude and longitude
# (the map's degrees at its pixel) on a row below the last, as the rows write them (their
# leading spaces place the digits)
row=0
while read -r px py; do
  IFS='|' read -r plat plon < <(awk -v x="$px" -v y="$py" -v w="$mw" -v h="$mh" 'BEGIN { printf "%9.4f|%10.4f\n", 90 - y * 180 / h, x * 360 / w - 180 }')
  read -r _ ry _ rh _ < <(where_in tool-picked QTreeWidget "$plat" 0 $((row + 1)) 300 $((240 - row))) ||
    fail "the pattern tool's list shows no row with the pick's latitude $plat under the last"
  where_in tool-picked QTreeWidget "$plon" 0 $((ry - 2)) 300 $((rh + 4)) >/dev/null ||
    fail "the pattern tool's row of latitude $plat does not show the pick's longitude $plon"
  row=$((ry + rh))
done <<<"$points"
# the preview pattern through each picked point, in the sensor's colour: pixels of it near
# each point that the map did not have before
while read -r px py; do
  read -r n _ < <("$WALK_CHECK" --colour "$out/picked.ppm" "$colour" $((px - 8)) $((py - 8)) 17 17 "$out/before.ppm")
  echo "sensor walk: $n new $colour pixels around the pick at $px $py"
  [ "$n" -ge 5 ] || fail "the preview pattern is not drawn through the pick at $px $py in the sensor's colour $colour"
done <<<"$points"
# and nothing new of it far from them: the map's other side
read -r n _ < <("$WALK_CHECK" --colour "$out/picked.ppm" "$colour" $(((${points%% *} + mw / 2) % mw - 60)) 100 120 400 "$out/before.ppm")
[ "$n" = 0 ] || fail "the picks drew $n $colour pixels on the map's other side"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "sensor walk: done; screens in $out"
