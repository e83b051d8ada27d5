#!/bin/bash
# The catalogue walk itself, inside the virtual display (see catalog_walk.sh).
set -eu
source "$WALK_DIR/walk_lib.sh"
trap 'echo "catalog walk: stopped at line $LINENO"' ERR
launch_pyx
# the default scenario's map window comes up last; it goes aside, off the screen
window "^2D Map" >/dev/null || fail "the default scenario opened no map window"
for w in $(xdotool search --name "^2D Map" 2>/dev/null); do xdotool windowmove "$w" 1700 0; done
# the splash bears the program's name too: the main window is the one left
wait_count "^Pyxarion$" 1 || fail "the splash window stays"
main=$(window "^Pyxarion$") || fail "no main window"
rmt_open
focus "$main"
xdotool mousemove --window "$main" 200 300 click 1
# Tools, Satellite Database (the scenario is the current object)
xdotool key alt+t
menu=$(popup) || fail "Alt+T opened no Tools menu"
shot_until tools "$menu" 30 "the Tools menu to show \"Satellite Database\"" where tools QMenu "Satellite Database" || true
read -r x y ww hh look < <(where tools QMenu "Satellite Database") || fail "the Tools menu has no \"Satellite Database\""
[ "$look" = plain ] || fail "the Tools menu's \"Satellite Database\" is greyed"
geometry=$(xwininfo -id "$menu")
mx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
my=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
xdotool mousemove $((mx + x + ww / 2)) $((my + y + hh / 2)) click 1
# the sample database has no combo lists: each box that says so is answered
query_page() {
  local box
  shown "^Default-Satellite Database$" && { query=$found; return 0; }
  box=$(xdotool search --onlyvisible --name "^Pyxarion$" 2>/dev/null | grep -vx "$main" | head -1) || true
  if [ -n "$box" ]; then focus "$box"; xdotool key Return; fi
  return 1
}
wait_for 120 "the \"Default-Satellite Database\" page" query_page ||
  fail "Satellite Database opened no \"Default-Satellite Database\" page"
move_window "$query" 0 0 || fail "the query page did not move"
shot_until query root 30 "the query page to show its \"Common Name\" row" where query QCheckBox "Common Name" || true
click_text query QCheckBox "Common Name" || fail "no \"Common Name\" row"
# its field stands right of the check box that switches it
read -r x y ww hh look < <(where query QCheckBox "Common Name")
xdotool mousemove $((x + ww + 40)) $((y + hh / 2)) click 1
xdotool key ctrl+a
xdotool type --delay 20 '*'
# the keys and the click below reach pyx in their order: the grab only finds the button
shot_until typed root 30 "the page to show its \"Perform Search...\" button" where typed QPushButton "Perform Search..." || true
# the page's buttons are drawn by the sheet itself, their labels in the buttons' font
click_text typed QPushButton "Perform Search..." || fail "no \"Perform Search...\" button"
results=$(window "Satellite Database Search Results") || fail "Perform Search opened no results"
move_window "$results" 0 0 || fail "the results did not move"
before=$(pyx_command "ALLINSTANCENAMES /") || fail "no reply to ALLINSTANCENAMES on port $port"
shot_until results root 30 "the results to show their first row" where results QTreeWidget "00005" || true
# every record of the sample database matches "*": the tool counts them all
db=$PYX_HOME/PyxData/Databases/Satellite/pyxAllTLE.sd
records=$((($(stat -c %s "$db") + 159) / 160))
where results QLabel "Matches Found :" >/dev/null || fail "the results show no \"Matches Found :\""
where results QLabel "$records" >/dev/null || fail "the results do not count the $records records of $db"
# the rows drawn: lines of text in the list's first column, down to its scroll bar, the
# first two the database's first two numbers one row apart
read -r x0 y0 ww hh look < <(where results QTreeWidget "00005") || fail "the first row is not 00005"
read -r x1 y1 ww hh look < <(where results QTreeWidget "04632") || fail "the second row is not 04632"
read -r bands pitch < <("$WALK_CHECK" --bands "$out/results.ppm" $((x0 - 2)) $((y0 - 2)) 50 400) || fail "no rows drawn"
echo "catalog walk: $bands rows drawn, $pitch pixels apart"
[ "$pitch" -gt 0 ] && [ $((y1 - y0)) = "$pitch" ] || fail "rows 00005 and 04632 are $((y1 - y0)) pixels apart, the rows $pitch"
[ "$bands" -ge 10 ] && [ "$bands" -le "$records" ] || fail "$bands rows drawn of $records records"
# the buttons under the list: Select All plain, Deselect All greyed while nothing is selected
read -r _ _ _ _ look < <(where results QPushButton "Select All") || fail "no \"Select All\" button"
[ "$look" = plain ] || fail "\"Select All\" is greyed before a selection"
read -r dx dy dw dh look < <(where results QPushButton "Deselect All") || fail "no \"Deselect All\" button"
[ "$look" = greyed ] || fail "\"Deselect All\" is not greyed before a selection"
# two rows selected
xdotool mousemove $((x0 + 10)) $((y0 + 4)) click 1
xdotool key shift+Down
deselect_plain() {
  local ink look
  read -r ink look < <("$WALK_CHECK" --ink "$out/selected.ppm" "$dx" "$dy" "$dw" "$dh")
  [ "$look" = plain ]
}
shot_until selected root 30 "\"Deselect All\" to be plain with two rows selected" deselect_plain || true
read -r ink look < <("$WALK_CHECK" --ink "$out/selected.ppm" "$dx" "$dy" "$dw" "$dh")
[ "$look" = plain ] || fail "\"Deselect All\" stays greyed with two rows selected"
click_text selected QPushButton Apply || fail "the results have no Apply button"
# the two satellites come up
two_more() {
  after=$(pyx_command "ALLINSTANCENAMES /") || fail "no reply to ALLINSTANCENAMES on port $port"
  [ "$(wc -w <<<"$after")" -ge $(($(wc -w <<<"$before") + 2)) ]
}
wait_for 60 "two more objects in the ALLINSTANCENAMES reply" two_more || true
echo "$after" >"$out/allinstancenames"
new=$(comm -13 <(tr ' ' '\n' <<<"$before" | grep '^/' | sort) <(tr ' ' '\n' <<<"$after" | grep '^/' | sort))
echo "catalog walk: new objects" $new
[ "$(wc -w <<<"$new")" = 2 ] || fail "Apply made \"$new\", not two satellites"
# Apply makes each satellite before it propagates it, and the progress display serves
# commands while the propagation runs: a satellite is listed before it has its states. The
# walk waits until every new one answers POSITION with a state, then checks them.
has_state() {
  local reply word lat lon alt rest
  reply=$(pyx_command "POSITION */Satellite/${1##*/}") || return 1
  read -r word _ lat lon alt rest <<<"$reply"
  [ "$word" = POSITION ] && [ "$(wc -w <<<"$rest")" -ge 15 ] && [[ $alt =~ ^[0-9]+\.[0-9]+$ ]]
}
propagated() {
  local o
  for o in $new; do has_state "$o" || return 1; done
}
wait_for 60 "the states of $new" propagated || true
for o in $new; do
  case $o in */Satellite/*) ;; *) fail "Apply made $o, no satellite" ;; esac
  reply=$(pyx_command "POSITION */Satellite/${o##*/}") || fail "no reply to POSITION"
  echo "$o: $reply"
  # latitude, longitude, altitude, their rates and the fixed and inertial states
  read -r word _ lat lon alt rest <<<"$reply"
  [ "$word" = POSITION ] && [ "$(wc -w <<<"$rest")" -ge 15 ] && [[ $alt =~ ^[0-9]+\.[0-9]+$ ]] ||
    fail "$o has no ephemeris: POSITION answers \"$reply\""
done
# the browser shows them, the sheets moved aside
for w in $results $query; do move_window "$w" 700 0 || true; done
all_shown() {
  local o
  for o in $new; do where browser QTreeWidget "${o##*/}" >/dev/null || return 1; done
}
shot_until browser root 30 "the browser to show $new" all_shown || true
for o in $new; do
  where browser QTreeWidget "${o##*/}" >/dev/null || fail "the browser does not show ${o##*/}"
done
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "catalog walk: done; screens in $out"
