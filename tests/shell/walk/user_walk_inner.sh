#!/bin/bash
# The walk itself, inside the virtual display (see user_walk.sh).
set -eu
trap 'echo "user walk: stopped at line $LINENO"' ERR
. "$(dirname "$0")/walk_lib.sh"
start_pyx
# the preferences' default scenario came up with the program: the user's copy in its place,
# the Start Up dialog that closing offers cancelled
open_user_copy
# the tree's names and the class bar's Satellite button (its place, in satellite-button)
browser_shown() {
  "$WALK_CHECK" "$out/browser.ppm" Pyx Default Canberra Goldstone Kourou Madrid Svalbard Cbers2 Sat1 Greenwich MaunaKea \
    >"$out/satellite-button" && [ -s "$out/satellite-button" ]
}
shot_until browser root 30 "the browser to show the scenario and the class bar its Satellite button" browser_shown || true
"$WALK_CHECK" "$out/browser.ppm" Pyx Default Canberra Goldstone Kourou Madrid Svalbard Cbers2 Sat1 Greenwich MaunaKea \
  >"$out/satellite-button" || fail "the browser does not show the scenario as expected"
read -r bx by <"$out/satellite-button" || fail "no Satellite button on the class bar"
# Canberra's Basic sheet: Ctrl+B on the selected facility
click_text browser QTreeWidget Canberra || fail "no Canberra in the browser"
focus "$main"
xdotool key ctrl+b
sheet=$(window "^Canberra - Basic Properties$") || fail "Ctrl+B opened no \"Canberra - Basic Properties\""
move_window "$sheet" 0 0 || fail "the sheet did not move to the screen's corner"
# the sheet sized to its pages: no larger than the Basic tab's 563 by 475 dialog units of a
# template drawn for other fonts, and not a small box either
read -r tab_w tab_h < <("$WALK_CHECK" --du 563 475)
sized() {
  local g w h
  g=$(xwininfo -id "$sheet")
  w=$(sed -n 's/^ *Width: //p' <<<"$g")
  h=$(sed -n 's/^ *Height: //p' <<<"$g")
  [ "$w" -le "$tab_w" ] && [ "$h" -le "$tab_h" ] && [ "$w" -ge 300 ] && [ "$h" -ge 200 ]
}
wait_for 30 "the sheet to be sized to its pages (at most ${tab_w}x${tab_h})" sized || true
geometry=$(xwininfo -id "$sheet")
got_w=$(sed -n 's/^ *Width: //p' <<<"$geometry")
got_h=$(sed -n 's/^ *Height: //p' <<<"$geometry")
sized || fail "the sheet is ${got_w}x${got_h}, not sized to its pages (its tab ${tab_w}x${tab_h})"
echo "user walk: the sheet is ${got_w}x${got_h} pixels"
shot_until position "$sheet" 30 "the Position page to show Canberra's latitude" where position QLineEdit "-35.4024" || true
# the Position page shows Canberra's latitude as the facility file has it
where position QLineEdit "-35.4024" >/dev/null || fail "the Position page does not show Canberra's latitude"
# a new latitude, Apply, OK
click_text position QLineEdit "-35.4024"
xdotool key ctrl+a
xdotool type --delay 20 -- "-35.5"
xdotool key Tab
shot_until typed "$sheet" 30 "the typed latitude to show" where typed QLineEdit "-35.5" || true
# the sheet stands at the screen's corner: its pixels are the screen's
click_text typed QPushButton Apply || fail "no Apply button"
click_text typed QPushButton OK || fail "no OK button"
wait_count "^Canberra - Basic Properties$" 0 || fail "OK did not close the sheet"
# the connection sees the new latitude
reply=$(pyx_command "POSITION */Facility/Canberra") || fail "no reply to POSITION on port $port"
echo "$reply" >"$out/position-reply"
grep -q -- "-35.500000 " <<<"$reply" || fail "POSITION answers \"$reply\", not the latitude typed"
# with window reuse off, a second Ctrl+B while the first sheet is open numbers its window
focus "$main"
xdotool key ctrl+b
first=$(window "^Canberra - Basic Properties$") || fail "Ctrl+B opened no sheet"
move_window "$first" 700 0 || fail "the sheet did not move"
focus "$main"
xdotool key ctrl+b
wait_count "^Canberra - Basic Properties$" 2 || fail "the second Ctrl+B opened no second sheet"
for w in $(xdotool search --onlyvisible --name "^Canberra - Basic Properties$"); do
  move_window "$w" 700 0 || fail "a sheet did not move"
done
focus "$main"
xdotool key alt+w
menu=$(popup) || fail "Alt+W opened no Window menu"
shot_until window-menu "$menu" 30 "the Window menu to list the sheets" where window-menu QMenu "Canberra-Basic 2" || true
for entry in "Canberra-Basic 2" "Canberra-Basic"; do
  look=$(where window-menu QMenu "$entry") || fail "the Window menu does not list \"$entry\""
  [ "${look##* }" = plain ] || fail "the Window menu's \"$entry\" is greyed"
done
xdotool key Escape
menu_closed() { ! open_menu; }
wait_for 30 "the Window menu to close" menu_closed || fail "Escape left the Window menu open"
left=2
for w in $(xdotool search --onlyvisible --name "^Canberra - Basic Properties$"); do
  focus "$w"
  xdotool key Escape
  left=$((left - 1))
  wait_count "^Canberra - Basic Properties$" "$left" || fail "Escape did not close a sheet"
done
wait_count "^Canberra - Basic Properties$" 0 || fail "Escape left a sheet open"
# a new satellite: the scenario now has unsaved changes
count=$(object_count)
xdotool mousemove "$bx" "$by" click 1
wait_for 60 "the new satellite among the scenario's objects" more_objects_than "$count" || fail "the Satellite button made no satellite"
if wiz=$(xdotool search --onlyvisible --name "Orbit Wizard" | head -1) && [ -n "$wiz" ]; then
  focus "$wiz"
  xdotool key Escape
  wait_count "Orbit Wizard" 0 || fail "Escape left the Orbit Wizard open"
fi
# closing: File, Exit asks the question; Escape is its Cancel
focus "$main"
before=$(pyx_windows)
xdotool key alt+f
popup >/dev/null || fail "Alt+F opened no File menu"
xdotool key x
asked() { grep -q "QUIT! Are You Sure?" "$log"; }
wait_for 60 "the question \"QUIT! Are You Sure?\"" asked || fail "closing did not ask \"QUIT! Are You Sure?\""
shot question
xdotool key Escape
wait_for 60 "the question to close ($before windows of pyx shown)" pyx_windows_are "$before" || fail "Escape did not close the question"
kill -0 "$pid" 2>/dev/null || fail "Cancel did not keep the program"
xdotool search --onlyvisible --name "^Pyxarion$" >/dev/null || fail "Cancel did not keep the main window"
shot kept
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "user walk: done; screens in $out"
