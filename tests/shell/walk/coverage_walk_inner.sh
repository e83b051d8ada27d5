#!/bin/bash
# The coverage walk, inside the virtual display (run by user_walk.sh in its set-up): the
# default scenario that comes up with the program gets, from the class bar and its Basic
# sheets, a coverage definition at 5 degrees with both satellites as assets and a Revisit
# Time figure of merit under it (their saved files read back to see what they got); then,
# in the windows: Compute Accesses from the tools menu, cancelled in its
# progress window and run again to its end; the figure of merit's Graphics sheet fills its
# points and shows its static contours at levels typed on its Contours page (12000 ... 20000
# s, which spread the cells over the bands); the legend window shows the levels' colour boxes
# side by side in the ramp's colours, and the map's cells are drawn in them, each in its
# band's; the grid inspector's
# Select Point relabels its button, and a click on the map highlights the nearest point and
# writes its text, the figure of merit's value among it, into the message window. Last, a
# transmitter on Sat1 and a receiver at Canberra made from the class bar and defined on their
# Definition pages give the link report of their access, at the EIRP and g/T typed there.
set -eu
trap 'echo "coverage walk: stopped at line $LINENO"' ERR
export WALK_NAME="coverage walk"
. "$(dirname "$0")/walk_lib.sh"
# a command that must succeed: with the connection's acknowledgements on, the control's
# acknowledgement and the command's
must() {
  local reply
  reply=$(pyx_command "ZEPCONTROL / ACKON"$'\n'"$1") || fail "no reply to \"$1\" on port $port"
  [ "$reply" = ACKACK ] || fail "\"$1\" answered \"$reply\""
}
# the browser's row of that name made current by a click
select_row() {
  shot browser
  click_text browser QTreeWidget "$1" || fail "the browser shows no $1"
}
# a row by its place between two rows shown: the label of the current row does not match
# as drawn here. Rows Default, the definition, its figure of merit, Canberra: the k-th of n
# steps from Default down.
select_step() {
  local dx dy x y cy
  shot browser
  read -r dx dy x y x < <(where browser QTreeWidget Default) || fail "the browser shows no Default"
  read -r x cy x y x < <(where browser QTreeWidget Canberra) || fail "the browser shows no Canberra"
  xdotool mousemove $((dx + 40)) $((dy + (cy - dy) * $1 / $2 + 4)) click 1
}
select_fom() { select_step 2 3; }
# the window grabbed as NAME once it differs from the grab REF and two grabs a second apart
# agree (a map with thousands of cells repaints slowly), up to 60 s (times the suite's factor)
settled() {
  local i n
  shot_window "$1" "$2"
  for i in $(seq "$(scaled 60)"); do
    sleep 1
    cp "$out/$1.ppm" "$out/$1-last.ppm"
    shot_window "$1" "$2"
    n=$("$WALK_CHECK" --changed "$out/$3.ppm" "$out/$1.ppm" | awk '{ print $5 }')
    [ "$n" -gt 0 ] && [ "$("$WALK_CHECK" --changed "$out/$1-last.ppm" "$out/$1.ppm" | awk '{ print $5 }')" = 0 ] && return 0
  done
  return 1
}
select_cov() { select_step 1 3; }

start_pyx
xdotool windowsize "$main" 640 720
move_window "$main" 0 0 || fail "the main window did not move"
wait_for 30 "the main window to be 640x720" sized_as "$main" 640 720 || true
reply=$(pyx_command "CHECKSCENARIO /") || fail "no reply to CHECKSCENARIO on port $port"
grep -q "1" <<<"$reply" || fail "the default scenario did not come up: $reply"
map=$(window "^2D Map") || fail "the scenario shows no map window"
xdotool windowmove "$map" 660 0
xdotool windowsize "$map" 920 560
# a new object of the class bar's button CLASSBITMAP under the browser's current object, its
# Basic sheet opened by Ctrl+B and grabbed as NAME (until CHECK passes on the grab, when one
# is given): sets `oname` and `osheet`
new_object() {  # CLASSBITMAP NAME WHAT [CHECK...]
  local sx sy title
  shot_until "$2-browser" root 30 "the class bar's $3 button" "$WALK_CHECK" --classbitmap "$out/$2-browser.ppm" "$1" || true
  read -r sx sy < <("$WALK_CHECK" --classbitmap "$out/$2-browser.ppm" "$1") || fail "the class bar offers no $3 button"
  local count
  count=$(object_count)
  xdotool mousemove "$sx" "$sy" click 1
  wait_for 60 "the new $3 among the scenario's objects" more_objects_than "$count" || fail "the class bar's button made no $3"
  focus "$main"
  xdotool key ctrl+b
  osheet=$(window " - Basic Properties$") || fail "Ctrl+B opened no Basic sheet for the new $3"
  title=$(xdotool getwindowname "$osheet")
  oname=${title% - Basic Properties}
  move_window "$osheet" 0 0 || fail "the new $3's sheet did not move"
  shot_window "$2" "$osheet"
  [ $# -gt 3 ] || return 0
  local name=$2 what=$3
  shift 3
  shot_until "$name" "$osheet" 30 "the new $what's Basic sheet drawn" "$@" || true
}
# the coverage definition, made with the scenario current: its Grid page at 5 degrees
new_object 294 cov-grid "coverage definition" where cov-grid QComboBox Lat/Lon
covsheet=$osheet
cov="*/CoverageDefinition/$oname"
[ "$oname" != Default ] || fail "the class bar made no new coverage definition: Ctrl+B opened the scenario's sheet"
# the resolution's field, beside its caption
where cov-grid QComboBox Global >/dev/null || fail "the Grid page shows no Global grid"
where cov-grid QComboBox Lat/Lon >/dev/null || fail "the Grid page shows no Lat/Lon unit"
read -r x y w h _ < <(where cov-grid QLabel "Resolution:") || fail "the Grid page shows no Resolution field"
xdotool mousemove $((x + w + 40)) $((y + h / 2)) click 1
xdotool key ctrl+a
xdotool type --delay 20 5
xdotool key Tab
shot_until cov-grid "$covsheet" 30 "the typed resolution 5 to show" where cov-grid QLineEdit 5.000000 || true
where cov-grid QLineEdit 5.000000 >/dev/null || fail "the Grid page's resolution does not show the 5 typed"
# its Assets page: both satellites selected, Assign
focus "$covsheet"
xdotool key ctrl+Tab
shot_until cov-assets "$covsheet" 30 "the Assets page to list Sat1" where cov-assets QTreeWidget Sat1 || true
read -r x y w h _ < <(where cov-assets QTreeWidget Cbers2) || fail "the Assets page does not list Cbers2"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
read -r x y w h _ < <(where cov-assets QTreeWidget Sat1) || fail "the Assets page does not list Sat1"
xdotool keydown ctrl mousemove $((x + w / 2)) $((y + h / 2)) click 1 keyup ctrl
# the click on Assign reaches the page after the selection's; the grab finds the button
shot_until cov-selected "$covsheet" 30 "the Assets page's Assign button" where cov-selected QPushButton Assign || true
click_text cov-selected QPushButton Assign || fail "the Assets page offers no Assign for the two satellites"
both_assigned() { where cov-assigned QTreeWidget "*Cbers2" && where cov-assigned QTreeWidget "*Sat1"; }
shot_until cov-assigned "$covsheet" 30 "both satellites marked assigned" both_assigned || true
for a in "*Cbers2" "*Sat1"; do
  where cov-assigned QTreeWidget "$a" >/dev/null || fail "the Assets page does not mark ${a#\*} assigned"
done
click_text cov-assigned QPushButton OK || fail "$oname's sheet has no OK button"
wait_count "^$oname - Basic Properties$" 0 || fail "OK did not close $oname's sheet"
# the figure of merit under it, the new definition being current: Revisit Time, Maximum
new_object 287 fom-define "figure of merit" where fom-define QComboBox "Simple Coverage"
fomsheet=$osheet
fom="$cov/FigureOfMerit/$oname"
[ "$oname" != "${cov##*/}" ] || fail "the new figure of merit is not the current object: Ctrl+B opened $oname's sheet"
read -r x y w h _ < <(where fom-define QComboBox "Simple Coverage") || fail "the Define page shows no choice at \"Simple Coverage\""
pick $((x + w / 2)) $((y + h / 2)) Revisit fom-define "$fomsheet" "the Define page to show Revisit Time" \
  where fom-define QComboBox "Revisit Time" || fail "typing Revisit into the type's list did not choose Revisit Time"
read -r x y w h _ < <(where fom-define QLabel "Report:") || fail "Revisit Time's Define page has no Report choice"
pick $((x + w + 40)) $((y + h / 2)) Max fom-define "$fomsheet" "the Define page to show Maximum" \
  where fom-define QComboBox Maximum || fail "typing Max into the Report list did not choose Maximum"
for t in "Revisit Time" Maximum; do
  where fom-define QComboBox "$t" >/dev/null || fail "the Define page does not show $t"
done
click_text fom-define QPushButton OK || fail "$oname's sheet has no OK button"
wait_count "^$oname - Basic Properties$" 0 || fail "OK did not close $oname's sheet"
# what they got, from their files saved aside: the grid's 5 degrees both ways, the two
# satellites as active assets and no other, the figure of merit's type and statistic
saved=$out/saved
rm -rf "$saved" && mkdir -p "$saved"
must "SAVE / $cov $saved"
must "SAVE / $fom $saved"
cv=$saved/${cov##*/}.cv fm=$saved/${fom##*/}.fm
[ -f "$cv" ] && [ -f "$fm" ] || fail "SAVE wrote no $cv or $fm: $(ls "$saved")"
for k in LatResolution LonResolution; do
  grep -Eq "^ *$k +5\.0+$" "$cv" || fail "$cv does not give the grid a $k of 5 degrees: $(grep Resolution "$cv")"
done
assets=$(sed -n '/BEGIN AssetList/,/END AssetList/p' "$cv" | awk 'NF == 2 && $1 !~ /^(BEGIN|END)$/ { print $1, $2 }' | sort | tr '\n' ,)
[ "$assets" = "Satellite/Cbers2 Active,Satellite/Sat1 Active," ] || fail "$cv gives the assets $assets, not Cbers2 and Sat1, active"
sed -n '/BEGIN FomDefinition/,/END FomDefinition/p' "$fm" | tr -s ' \n' ' ' | grep -q "BEGIN RevisitTime StaticStat Maximum END RevisitTime" ||
  fail "$fm does not define Revisit Time at its maximum: $(sed -n '/BEGIN FomDefinition/,/END FomDefinition/p' "$fm")"
echo "coverage walk: [${SECONDS}s] set up"
# the cancel must find the computation still running: at 5 degrees an optimised build ends it
# before a key reaches the progress window, so the cancelled run is on a 0.5 degree grid
must "COVGRID $cov RESOLUTION LATLON 0.5"
select_row "${cov##*/}"
tools_entry "Compute Accesses" c
pct=$(window "^Computing accesses for ${cov##*/}") || fail "Compute Accesses showed no progress window"
shot_window progress "$pct"
focus "$pct"
xdotool key Escape
wait_count "^Computing accesses for ${cov##*/}" 0 || fail "the progress window stayed after its Cancel"
shot cancelled
# the cancel left the definition without accesses: a point on the equator is not covered
inspect() {  # the inspector's text of the point nearest that latitude and longitude
  pyx_command "GRIDINSPECTOR $1 Point $2 $3" || fail "no reply to GRIDINSPECTOR on port $port"
}
inspect "$cov" 0 0 >"$out/cancelled-point"
grep -q "Point is not covered" "$out/cancelled-point" || fail "after the cancel the point has accesses: $(cat "$out/cancelled-point")"
must "COVGRID $cov RESOLUTION LATLON 5"
# run again to its end
select_cov
tools_entry "Compute Accesses" c
window "^Computing accesses for ${cov##*/}" >/dev/null || fail "Compute Accesses showed no progress window"
wait_count "^Computing accesses for ${cov##*/}" 0 || fail "the computation did not end in 60 s"
echo "coverage walk: [${SECONDS}s] computed"
inspect "$cov" 0 0 >"$out/computed-point"
grep -q "Point Location (Lat/Lon): " "$out/computed-point" || fail "the inspector answers no point: $(cat "$out/computed-point")"
grep -q "Point is not covered" "$out/computed-point" && fail "after the computation the point on the equator has no accesses"

# the figure of merit's static contours shown from its Contours page
shot_window map-plain "$map"
select_fom
focus "$main"
xdotool key ctrl+g
sheet=$(window "^${fom##*/} - Graphics Properties$") || fail "Ctrl+G opened no \"${fom##*/} - Graphics Properties\""
move_window "$sheet" 0 0 || fail "the Graphics sheet did not move"
shot_until fom-sheet "$sheet" 30 "the Attributes page's Filled points box" where fom-sheet QCheckBox "Filled points" || true
# the static points filled, in their levels' colours
click_text fom-sheet QCheckBox "Filled points" || fail "the Attributes page has no Filled points box"
sleep 0.5
shot_window filled "$sheet"
# the next tab, Contours
focus "$sheet"
xdotool key ctrl+Tab
xdotool mousemove --window "$sheet" 700 600
shot_until contours "$sheet" 30 "the Contours page's Remove All button" where contours QPushButton "Remove All" || true
# the page's first control, Show, has the keys (its focus frame spoils the match of its label)
xdotool key space
# the clicks and keys below reach the page after the space; the grab finds their places
shot_until contours-shown "$sheet" 30 "the Contours page's Step field" where contours-shown QLabel "Step:" || true
# levels that spread this day's revisits over several bands (the defaults, 1000 ... 5000 s,
# leave every cell above the last): Remove All, then 12000 to 20000 s by 2000 added
click_text contours-shown QPushButton "Remove All" || fail "the Contours page has no Remove All button"
for f in "Start: 12000" "Stop: 20000" "Step: 2000"; do
  read -r x y w h _ < <(where contours-shown QLabel "${f%% *}") || fail "the Contours page has no ${f%% *} field"
  xdotool mousemove $((x + w + 40)) $((y + h / 2)) click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "${f#* }"
  xdotool key Tab
done
# the Add button, below the Step field (the Add Method label above holds the word too)
read -r x y w h _ < <(where contours-shown QLabel "Step:")
click_in contours-shown QPushButton Add 0 $((y + h + 4)) 2000 40 || fail "the Contours page has no Add button"
shot_until contours-levels "$sheet" 30 "the Levels list to show 20000.000" where contours-levels QListWidget 20000.000 || true
for v in 12000.000 14000.000 16000.000 18000.000 20000.000; do
  where contours-levels QListWidget "$v" >/dev/null || fail "the Levels list does not show $v after Add"
done
where contours-levels QListWidget "1000.000" >/dev/null && fail "Remove All left the default levels"
click_text contours QPushButton OK || fail "the Contours page has no OK button"
wait_count "^${fom##*/} - Graphics Properties$" 0 || fail "OK did not close the Graphics sheet"
settled map "$map" map-plain || fail "the map did not repaint after the Graphics sheet's OK"
echo "coverage walk: [${SECONDS}s] the legend window"
# the legend window
select_fom
tools_entry "Static Contours Legend" x text
legend=$(window "Static Contours Legend") || fail "the Tools menu opened no legend window"
move_window "$legend" 0 760 || fail "the legend window did not move"
read -r cw ch < <("$WALK_CHECK" --legend-box)
five_boxes() {
  [ "$("$WALK_CHECK" --colour-patches "$out/legend.ppm" 0 0 2000 2000 |
    awk -v w="$cw" -v h="$ch" '$3 >= w - 1 && $3 <= w + 1 && $4 >= h - 1 && $4 <= h + 1' | wc -l)" = 5 ]
}
shot_until legend "$legend" 30 "the legend's five colour boxes" five_boxes || true
"$WALK_CHECK" --colour-patches "$out/legend.ppm" 0 0 2000 2000 | awk -v w="$cw" -v h="$ch" '$3 >= w - 1 && $3 <= w + 1 && $4 >= h - 1 && $4 <= h + 1' \
  >"$out/legend-boxes"
# five colour boxes side by side, one level each (12000 ... 20000 s), in five colours
[ "$(wc -l <"$out/legend-boxes")" = 5 ] || fail "the legend shows $(wc -l <"$out/legend-boxes") colour boxes of ${cw}x${ch}, not 5"
awk -v w="$cw" 'NR > 1 && ($1 - x != w || $2 != y) { bad = 1 } { x = $1; y = $2 } END { exit bad }' "$out/legend-boxes" ||
  fail "the legend's colour boxes are not side by side: $(cat "$out/legend-boxes")"
# the ramp over the installation's eight colours after white and black (red, green, blue,
# yellow, cyan, magenta, orange, purple) for five levels: the first and the last, and the
# three between at even steps (the 2.75th, 4.5th and 6.25th rounded)
ramp=$(awk '{ printf "%s ", $5 }' "$out/legend-boxes")
[ "$ramp" = "ff0000 0000ff 00ffff ff00ff a020f0 " ] ||
  fail "the legend's colours are $ramp, not the ramp's red, blue, cyan, magenta, purple"
# the map's cells in those colours (each point's cell is filled with its level's colour in a
# screen pattern): their pixels added to the map since before the contours, and the
# inspected point's cell further down
for c in $ramp; do
  echo "$c $("$WALK_CHECK" --colour-count "$out/map.ppm" 0 0 2000 2000 "$c")"
done >"$out/map-colours"
more=0
for c in $ramp; do
  more=$((more + $("$WALK_CHECK" --colour-count "$out/map.ppm" 0 0 2000 2000 "$c") - $("$WALK_CHECK" --colour-count "$out/map-plain.ppm" 0 0 2000 2000 "$c")))
done
echo "coverage walk: [${SECONDS}s] the contours drew $more more pixels in the levels' colours"
[ "$more" -ge 5000 ] || fail "the contours left the map's cells uncoloured ($more more pixels in the levels' colours)"
# spread over the bands as the values are: three colours or more with a good part of the
# cells each, none with nearly all of what they added (cells drawn in one level's colour
# whatever their band once looked like that); a colour the map drew before and the cells now
# cover counts as none added
for c in $ramp; do
  echo "$c $(($("$WALK_CHECK" --colour-count "$out/map.ppm" 0 0 2000 2000 "$c") - $("$WALK_CHECK" --colour-count "$out/map-plain.ppm" 0 0 2000 2000 "$c")))"
done >"$out/map-more"
echo "coverage walk: more pixels by level colour: $(tr '\n' ' ' <"$out/map-more")"
awk '$2 > 0 { all += $2; v[NR] = $2 } $2 >= 2000 { n++ } END { for (k in v) if (v[k] > 0.85 * all) one = 1; exit !(n >= 3 && !one) }' "$out/map-more" ||
  fail "the map's cells are not spread over the levels' colours: $(tr '\n' ' ' <"$out/map-more")"
focus "$legend"
xdotool key Escape

echo "coverage walk: [${SECONDS}s] the grid inspector of the figure of merit"
# the grid inspector of the figure of merit: Select Point relabels its button "GI Point FOM"
select_fom
tools_entry "Grid Inspector" i
inspector=$(window "Grid Inspector") || fail "the Tools menu opened no Grid Inspector"
move_window "$inspector" 0 760 || fail "the Grid Inspector did not move"
shot_until inspector "$inspector" 30 "the Grid Inspector's Cancel button" where inspector QPushButton "Cancel" || true
# its first control, the mode's choice: Select Point below Select Region
xdotool mousemove --window "$inspector" 100 57 click 1
popup >/dev/null || fail "the mode's choice opened no list"
xdotool key Down Return
# (the button centres its label at a fraction of a pixel, which the text match does not
# follow: the label's change is seen as changed pixels on the button's row, below the choice)
relabelled() {
  read -r sx sy sw sh _ < <(where inspector-point QComboBox "Select Point") || return 1
  read -r kx ky kw kh _ < <(where inspector-point QPushButton "Cancel") || return 1
  read -r bx by bw bh bn < <("$WALK_CHECK" --changed "$out/inspector.ppm" "$out/inspector-point.ppm")
  [ $((by + bh)) -gt $((sy + sh + 8)) ] && [ $((by + bh)) -lt "$ky" ]
}
shot_until inspector-point "$inspector" 30 "the mode's choice to show Select Point and the button its new label" relabelled || true
read -r sx sy sw sh _ < <(where inspector-point QComboBox "Select Point") || fail "the mode's choice does not show Select Point"
read -r kx ky kw kh _ < <(where inspector-point QPushButton "Cancel") || fail "the Grid Inspector has no Cancel button"
read -r bx by bw bh bn < <("$WALK_CHECK" --changed "$out/inspector.ppm" "$out/inspector-point.ppm")
[ $((by + bh)) -gt $((sy + sh + 8)) ] && [ $((by + bh)) -lt "$ky" ] ||
  fail "Select Point changed no more than the choice ($bw x $bh at $bx $by): the button keeps its label"
echo "coverage walk: [${SECONDS}s] a click on the map: the nearest point"
# a click on the map: the nearest point is highlighted there, and its text is written
# (the pointer rests there before the first grab: the status bar shows its place in both)
msgs=$(grep -c "Point Location (Lat/Lon): " "$log" || true)
cx=240 cy=300  # west of Greenwich: a grid point's longitude past 180 degrees
xdotool mousemove --window "$map" "$cx" "$cy"
sleep 1
shot_window before-click "$map"
xdotool click 1
# the map repaints its thousands of cells a while after the click: grabbed until it changes
for _ in $(seq "$(scaled 60)"); do
  sleep 1
  shot_window after-click "$map"
  read -r bx by bw bh bn < <("$WALK_CHECK" --changed "$out/before-click.ppm" "$out/after-click.ppm")
  [ "$bn" -gt 0 ] && break
done
echo "coverage walk: [${SECONDS}s] the click changed $bn pixels in $bw x $bh at $bx $by"
[ "$bn" -gt 0 ] || fail "the click on the map highlighted nothing"
# the marker stands on the nearest point: the changes within a cell (5 degrees, 2.5 pixels a
# degree) of the click are a frame some pixels wide centred within half a cell of it (the
# earlier selection, elsewhere, is wiped at the same time)
read -r bx by bw bh bn < <("$WALK_CHECK" --changed "$out/before-click.ppm" "$out/after-click.ppm" $((cx - 12)) $((cy - 12)) 25 25)
mx=$((bx + bw / 2)) my=$((by + bh / 2))
echo "coverage walk: near the click $bn pixels changed in $bw x $bh at $bx $by"
[ "$bn" -ge 8 ] && [ "$bw" -ge 5 ] && [ "$bh" -ge 5 ] && [ $((mx - cx)) -le 7 ] && [ $((cx - mx)) -le 7 ] &&
  [ $((my - cy)) -le 7 ] && [ $((cy - my)) -le 7 ] ||
  fail "the highlight ($bw x $bh at $bx $by) is not a marker at the clicked point $cx $cy"
# the message window, brought up, shows the point's text
inspected() { [ "$(grep -c "Point Location (Lat/Lon): " "$log" || true)" -gt "$msgs" ]; }
wait_for 30 "the point's text among the messages" inspected || true
text=$(awk -v n="$msgs" '/Point Location \(Lat\/Lon\): / { if (++k > n) { on = 1 } } on' "$log")
echo "$text" >"$out/inspected"
[ -n "$text" ] || fail "the click wrote no \"Point Location (Lat/Lon): \" into the messages"
grep -q "The value of Revisit Time is" <<<"$text" || fail "the inspector does not give the figure of merit's value: $text"
messages=$(window "^Messages = ") || fail "no message window"
shot_window messages "$messages"
# (lines matched from their start, where their text stands on a whole pixel: the message's
# kind letter "I" before it)
for line in "I Point Location (Lat/Lon):" "The value of Revisit Time is"; do
  where messages QPlainTextEdit "$line" >/dev/null || fail "the message window does not show \"$line\""
done
# the point's cell in its level's colour: the band of its value among 12000 ... 20000 s
value=$(sed -n 's/^The value of Revisit Time is \([0-9.]*\).*/\1/p' <<<"$text" | head -1)
band=$(awk -v v="$value" 'BEGIN { b = v < 12000 ? 0 : int((v - 12000) / 2000) + 1; if (b > 5) b = 5; print b }')
if [ "$band" -ge 1 ]; then
  colour=$(awk -v b="$band" '{ print $b }' <<<"$ramp")
  n=$("$WALK_CHECK" --colour-count "$out/before-click.ppm" $((mx - 5)) $((my - 5)) 11 11 "$colour")
  echo "coverage walk: the point's value $value s, level $band, colour $colour: $n pixels of it around the point"
  [ "$n" -ge 10 ] || fail "the cell of the point (revisit $value s) is not drawn in its level's colour $colour"
fi

echo "coverage walk: [${SECONDS}s] a transmitter and a receiver, and the link report of their access"
# a transmitter on Sat1 and a receiver at Canberra, each made from the class bar for the
# object selected in the browser, defined on its Definition page and closed with OK: sets
# `rname` and leaves the sheet grabbed as NAME
radio() {  # PARENT CLASSBITMAP NAME FIELD-LABEL VALUE
  local x y w h sheet
  shot radio-browser
  click_in radio-browser QTreeWidget "$1" 0 0 700 800 || fail "no $1 in the browser"
  new_object "$2" "$3" "object under $1" where_in "$3" QLabel "$4" 0 0 1400 700
  rname=$oname sheet=$osheet
  [ "$rname" != "$1" ] || fail "the new object under $1 is not the current one: Ctrl+B opened \"$rname - Basic Properties\""
  # the field beside its label: clicked, its text replaced, left by Tab
  read -r x y w h _ < <(where_in "$3" QLabel "$4" 0 0 1400 700) || fail "$rname's Definition page has no \"$4\" field"
  xdotool mousemove $((x + w + 40)) $((y + h / 2)) click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "$5"
  xdotool key Tab
  sleep 0.5
  shot_window "$3" "$sheet"
  click_text "$3" QPushButton OK || fail "$rname's sheet has no OK button"
  wait_count "^$rname - Basic Properties$" 0 || fail "OK did not close $rname's sheet"
}
radio Sat1 284 transmitter "EIRP:" 23
tx="*/Satellite/Sat1/Transmitter/$rname"
radio Canberra 279 receiver "g/T (dB/K):" 12
rx="*/Facility/Canberra/Receiver/$rname"
# the report of their access by the installation's Link Budget style, in a report window
must "REPORT $tx DISPLAY \"Link Budget\" $rx"
report=$(window "Link Budget") || fail "the link report opened no window"
shot_until report "$report" 30 "the link report's column titles drawn" "$WALK_CHECK" --find-report "$out/report.ppm" "      Time (UTCG)         EIRP (dBW)" || true
# its lines as the connection gives them: every row at the EIRP and g/T typed on the pages
pyx_command "GETREPORT $tx \"Link Budget\" $rx" | sed 's/GETREPORT [0-9]* */\n/g' >"$out/report-lines"
read -r rows bad < <(awk -F, 'NF == 13 && $1 ~ /^[0-9]/ { n++; if ($2 != "23.000" || $8 != "12.000") bad++ } END { print n + 0, bad + 0 }' "$out/report-lines")
echo "coverage walk: the link report has $rows rows, $bad of them not at 23 dBW and 12 dB/K"
[ "$rows" -ge 10 ] && [ "$bad" = 0 ] || fail "the link report does not give the typed EIRP and g/T: $(head -5 "$out/report-lines")"
# and the window shows it: the access's title, the columns, the first row with its EIRP
# (lines drawn from their start, in the report's fixed-pitch face)
first=$(awk -F, 'NF == 13 && $1 ~ /^[0-9]/ { print $1 "," $2; exit }' "$out/report-lines")
header="      Time (UTCG)         EIRP (dBW)"
row=$(awk -F, -v w=${#header} '{ printf "%s%*s", $1, w - length($1), $2 }' <<<"$first")
for line in "Satellite-Sat1-Transmitter-${tx##*/}-To-Facility-Canberra-Receiver-${rx##*/}:  Link Budget" "$header" "$row"; do
  "$WALK_CHECK" --find-report "$out/report.ppm" "$line" >/dev/null || fail "the report window does not show \"$line\""
done
echo "coverage walk: done; screens in $out"
for f in cov-grid cov-assigned fom-define map legend after-click messages transmitter receiver report; do "$WALK_CHECK" --png "$out/$f.ppm" "$out/$f.png"; done
kill "$pid"
wait "$pid" 2>/dev/null || true
