#!/bin/bash
# The walk itself, inside the virtual display (see user_walk.sh).
set -eu
trap 'echo "user walk: stopped at line $LINENO"' ERR
out=$WALK_OUT
log=$out/pyx.log
shot() {  # the whole screen as PPM
  xwd -root -silent | xwdtopnm 2>/dev/null >"$out/$1.ppm"
}
fail() {
  echo "user walk: $*"
  shot failed || true
  tail -40 "$log" || true
  kill "$pid" 2>/dev/null || true
  exit 1
}
# the window of that name, waiting for it up to 60 s
window() {
  local w="" i
  for i in $(seq 1 120); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
focus() {  # without a window manager the pointer's window takes the keys
  xdotool mousemove --window "$1" 100 100 2>/dev/null || true
  xdotool windowfocus "$1" 2>/dev/null || true
  sleep 1
}
typein() {  # keys into that window
  focus "$1"
  xdotool type --delay 20 "$2"
  xdotool key Return
}

"$WALK_PYX" >"$log" 2>&1 &
pid=$!
# a first start asks for the working directory: the empty user folder
w=$(window "Working directory") || fail "no working-directory question"
typein "$w" "$WALK_USER"
# the splash window bears the program's name too: the main window is the one still there
# once the start-up is over
window "^Pyxarion$" >/dev/null || fail "no main window"
sleep 8
main=$(window "^Pyxarion$") || fail "no main window"
# tall enough for every class-bar button
xdotool windowsize "$main" 640 720
sleep 1
focus "$main"
# the preferences' default scenario came up with the program: Ctrl+Q closes it (it is the
# current object), so that Ctrl+O opens the user's own copy
# a click on the empty part of the tree, as a user brings the window forward
xdotool mousemove --window "$main" 200 300 click 1
sleep 1
xdotool key ctrl+q
sleep 2
xdotool key ctrl+o
dlg=$(window "Open") || fail "Ctrl+O opened no dialog"
typein "$dlg" "$WALK_USER/Default.sc"
sleep 4
grep -q "Cannot load" "$log" && fail "the scenario did not load"
# the scenario's map window opens along the bottom of the screen, over the class bar: the
# user moves it aside
for w in $(xdotool search --name "^2D Map" 2>/dev/null); do xdotool windowmove "$w" 1100 0; done
sleep 1
shot browser
"$WALK_CHECK" "$out/browser.ppm" Pyx Default Canberra Goldstone Kourou Madrid Svalbard Cbers2 Sat1 Greenwich MaunaKea \
  >"$out/satellite-button" || fail "the browser does not show the scenario as expected"
read -r bx by <"$out/satellite-button" || fail "no Satellite button on the class bar"
# a new satellite: the scenario now has unsaved changes
xdotool mousemove "$bx" "$by" click 1
sleep 2
if wiz=$(xdotool search --onlyvisible --name "Orbit Wizard" | head -1) && [ -n "$wiz" ]; then
  focus "$wiz"
  xdotool key Escape
  sleep 1
fi
# closing: File, Exit asks the question; Escape is its Cancel
focus "$main"
xdotool key alt+f
sleep 0.5
xdotool key x
sleep 2
shot question
grep -q "QUIT! Are You Sure?" "$log" || fail "closing did not ask \"QUIT! Are You Sure?\""
xdotool key Escape
sleep 2
kill -0 "$pid" 2>/dev/null || fail "Cancel did not keep the program"
xdotool search --onlyvisible --name "^Pyxarion$" >/dev/null || fail "Cancel did not keep the main window"
shot kept
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "user walk: done; screens in $out"
