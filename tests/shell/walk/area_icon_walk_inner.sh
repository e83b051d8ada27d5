#!/bin/bash
# The walk itself, inside the virtual display (see area_icon_walk.sh).
set -eu
trap 'echo "area icon walk: stopped at line $LINENO"' ERR
. "$WALK_DIR/walk_lib.sh"
start_pyx
open_user_copy
shot_until browser root 30 "Canberra's own icon in the browser" "$WALK_CHECK" --bitmap "$out/browser.ppm" "$WALK_USER/dish icon.bmp" || true

# Canberra's row shows the picture its file names, pixel for pixel, beside its label
read -r ix iy iw ih < <("$WALK_CHECK" --bitmap "$out/browser.ppm" "$WALK_USER/dish icon.bmp") ||
  fail "the browser does not show Canberra's own icon"
read -r lx ly lw lh look < <(where browser QTreeWidget Canberra) || fail "no Canberra in the browser"
echo "area icon walk: the icon at $ix $iy ${iw}x$ih, Canberra's label at $lx $ly"
[ "$iw" = 16 ] && [ "$ih" = 16 ] || fail "the icon is drawn ${iw}x$ih, not at its own 16x16"
[ $((ix + iw)) -le "$lx" ] && [ $((lx - ix)) -lt 40 ] || fail "the icon does not stand just left of Canberra's label"
[ "$iy" -le $((ly + lh)) ] && [ $((iy + ih)) -ge "$ly" ] || fail "the icon is not in Canberra's row"

# a new area target from the class bar: the only place its class picture stands yet
QT_QPA_PLATFORM=offscreen "$WALK_AREA_CHECK" --class-icon 274 "$out/areatarget-class.png" 2>/dev/null ||
  fail "no class picture of area targets"
# the class bar's buttons stand greyed until the scenario's load has ended: a loaded machine
# may show the browser's rows before the bar takes its colours
shot_until classbar root 30 "the AreaTarget button in its colours on the class bar" \
  "$WALK_CHECK" --bitmap "$out/classbar.ppm" "$out/areatarget-class.png" || true
read -r bx by bw bh < <("$WALK_CHECK" --bitmap "$out/classbar.ppm" "$out/areatarget-class.png") ||
  fail "no AreaTarget button on the class bar"
count=$(object_count)
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
wait_for 60 "the new area target among the scenario's objects" more_objects_than "$count" || fail "the AreaTarget button made no area target"
shot created
# the new object is the browser's current one: Ctrl+B opens its Basic sheet
focus "$main"
xdotool key ctrl+b
sheet=$(window " - Basic Properties$") || fail "Ctrl+B opened no Basic sheet for the new area target"
name=$(xdotool getwindowname "$sheet")
name=${name% - Basic Properties}
echo "area icon walk: the new area target is $name"
move_window "$sheet" 0 0 || fail "the sheet did not move"
sheet_drawn() { where sheet QRadioButton Modify || where sheet QTabBar Boundary; }
shot_until sheet "$sheet" 30 "the Basic sheet with its Boundary page or tab" sheet_drawn || true
# the Boundary page: the sheet's first, or a click on its tab
if ! where sheet QRadioButton Modify >/dev/null 2>&1; then
  click_text sheet QTabBar Boundary || fail "the Basic sheet has no Boundary page"
fi
shot_until boundary "$sheet" 30 "the Boundary page's edit mode" where boundary QRadioButton Modify || true
# "Insert Point" stands under the edit mode's radio buttons
read -r px py pw ph look < <(where boundary QPushButton "Insert Point") || fail "no Insert Point button on the Boundary page"
read -r ax ay aw ah look < <(where boundary QLabel "Latitude:") || fail "no Latitude field"
read -r ox oy ow oh look < <(where boundary QLabel "Longitude:") || fail "no Longitude field"
# the fields stand right of their labels
latx=$((ax + aw + 60)) laty=$((ay + ah / 2)) lonx=$((ox + ow + 60)) lony=$((oy + oh / 2))
# a point's text: its radians to ten decimals, in degrees to ten decimals
LATS=()
for d in -34 -35 -36 -37; do
  LATS+=("$(awk -v d=$d 'BEGIN { pi = atan2(0, -1); r = sprintf("%.10f", d * pi / 180); printf "%.10f", r * 180 / pi }')")
done
k=0
for p in "-34 148" "-35 150" "-36 150" "-37 148"; do
  set -- $p
  xdotool mousemove "$latx" "$laty" click --repeat 3 1
  xdotool key ctrl+a
  xdotool type --delay 20 -- "$1"
  xdotool key Tab
  xdotool mousemove "$lonx" "$lony" click --repeat 3 1
  xdotool key ctrl+a
  xdotool type --delay 20 -- "$2"
  xdotool key Tab
  xdotool mousemove $((px + pw / 2)) $((py + ph / 2)) click 1
  # the keys and clicks reach the page in their order; the rows before the inserted one (it
  # is drawn highlighted, in other colours) are waited for as they move up in the list
  k=$((k + 1))
  [ "$k" -lt 2 ] ||
    shot_until typed "$sheet" 30 "the list to show $((k - 1)) rows above the inserted one" \
      where typed QTreeWidget "${LATS[k - 2]}" || true
done
# the screen before OK: the list holds the four rows, one under the other, nothing under the
# last, and one band of the highlight colour, across the last inserted row
shot_until typed "$sheet" 30 "the list to show the four typed rows" "$WALK_CHECK" --rows "$out/typed.ppm" QTreeWidget "${LATS[@]}" || true
"$WALK_CHECK" --png "$out/typed.ppm" "$out/typed.png" || true
"$WALK_CHECK" --rows "$out/typed.ppm" QTreeWidget "${LATS[@]}" >"$out/rows" || fail "the list does not show the four typed rows"
read -r _ _ fx fy < <(sed -n 1p "$out/rows")
read -r _ _ lx4 ly4 < <(sed -n 4p "$out/rows")
step=$(((ly4 - fy) / 3))
"$WALK_AREA_CHECK" --highlight "$out/typed.ppm" "$((fx - 2))" "$((fy - 2 * step))" 60 "$((6 * step))" >"$out/highlight" ||
  fail "the list's highlight could not be looked at"
read -r bands <"$out/highlight"
[ "$bands" = 1 ] || fail "the list shows $bands bands of the highlight colour, not one"
read -r top bottom < <(sed -n 2p "$out/highlight")
[ "$top" -le "$ly4" ] && [ "$bottom" -ge "$ly4" ] || fail "the highlighted band ($top to $bottom) is not the last inserted row (at $ly4)"
# OK, then Ctrl+S saves the scenario with the new area target
click_text typed QPushButton OK || fail "no OK button"
wait_count " - Basic Properties$" 0 || fail "OK did not close the sheet"
focus "$main"
xdotool key ctrl+s
file="$WALK_USER/$name.at"
written() { [ -f "$file" ] && grep -q "^END AreaTarget" "$file"; }
wait_for 60 "Ctrl+S to write $name.at to its end" written || true
[ -f "$file" ] || fail "Ctrl+S wrote no $name.at"
cp "$file" "$out/"
grep -Eq "^ *AreaType +Pattern" "$file" || fail "$name.at holds no AreaType Pattern"
pts=$(awk '/BEGIN PolygonPoints/ { on = 1; next } /END PolygonPoints/ { on = 0 } on && NF >= 2 { print $1, $2 }' "$file")
[ "$(wc -l <<<"$pts")" = 5 ] || fail "$name.at holds $(wc -l <<<"$pts") polygon points, not five"
[ "$(sed -n 1p <<<"$pts")" = "$(sed -n 5p <<<"$pts")" ] || fail "the fifth polygon point does not repeat the first"
awk 'NR == 1 && ($1 + 34 > 1e-6 || $1 + 34 < -1e-6 || $2 - 148 > 1e-6 || $2 - 148 < -1e-6) { exit 1 }' <<<"$pts" ||
  fail "the first polygon point is not the first typed: $(sed -n 1p <<<"$pts")"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "area icon walk: done; screens in $out"
