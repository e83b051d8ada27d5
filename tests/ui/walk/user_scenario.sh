#!/bin/bash
# Sourced by the walks after walk_lib.sh: pyx started as a new user starts it, with the
# user's own copy of the default scenario open in place of the preferences' one.

# pyx started (start_pyx), the main window tall enough for every class-bar button; the
# preferences' default scenario closed with Ctrl+Q (it is the current object), the Start Up
# dialog that follows cancelled, and Ctrl+O given the user's copy by its path; the map window,
# which opens along the bottom of the screen over the class bar, moved aside
open_user_scenario() {
  start_pyx
  xdotool windowsize "$main" 640 720
  sleep 1
  focus "$main"
  # a click on the empty part of the tree, as a user brings the window forward
  xdotool mousemove --window "$main" 200 300 click 1
  sleep 1
  xdotool key ctrl+q
  sleep 2
  local su=""
  for _ in $(seq 1 20); do
    su=$(xdotool search --onlyvisible --name "Start Up$" 2>/dev/null | head -1) && [ -n "$su" ] && break
    sleep 0.5
  done
  [ -n "$su" ] || fail "closing the scenario offered no Start Up dialog"
  focus "$su"
  xdotool key Escape
  wait_count "Start Up$" 0 || fail "Escape did not close the Start Up dialog"
  focus "$main"
  xdotool key ctrl+o
  local dlg
  dlg=$(window "Open") || fail "Ctrl+O opened no dialog"
  typein "$dlg" "$WALK_USER/Default.sc"
  sleep 4
  grep -q "Cannot load" "$log" && fail "the scenario did not load"
  local w
  for w in $(xdotool search --name "^2D Map" 2>/dev/null); do xdotool windowmove "$w" 1700 0; done
  sleep 1
}
