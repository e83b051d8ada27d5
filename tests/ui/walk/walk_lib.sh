#!/bin/bash
# Shell functions the walks share: sourced by the walk scripts (see user_walk.sh).

# Outside the display: the tools, a scratch home with empty settings, and the environment
# pyx and its checker run in. Sets `work` (removed at exit) and exports WALK_* for the inner
# script.   walk_setup NAME PYX CHECKER DATA_DIR OUT_DIR
walk_setup() {
  local name=$1 t
  # without the display's tools the walk cannot run: 77, which the test takes as skipped
  for t in Xvfb xdotool xwd xwdtopnm nc; do
    type -P "$t" >/dev/null || { echo "$name: skipped, $t is missing (scripts/deps.sh installs it)"; exit 77; }
  done
  mkdir -p "$5"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
  export XDG_RUNTIME_DIR=$work/run PYX_HOME=$4 FONTCONFIG_FILE=$WALK_DIR/fonts.conf QT_QPA_PLATFORM=xcb
  export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export WALK_NAME=$name WALK_PYX=$2 WALK_CHECK=$3 WALK_OUT=$5 WALK_USER=$work/user
  mkdir -p "$WALK_USER"
}

# Inside the display. `out` is where screens go, `log` pyx's output, `pid` its process.
out=${WALK_OUT:-.}
log=$out/pyx.log
pid=""
shot() {  # the whole screen as PPM
  xwd -root -silent | xwdtopnm 2>/dev/null >"$out/$1.ppm"
}
# One window as PPM: the screen's image leaves out windows of another depth than the root's
# (the X server does not define what they show there), as Qt's menus and some dialogs are.
shot_window() {
  xwd -id "$2" -silent | xwdtopnm 2>/dev/null >"$out/$1.ppm"
}
fail() {
  echo "${WALK_NAME:-walk}: $*"
  shot failed || true
  tail -40 "$log" || true
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  exit 1
}
# the window of that name, waiting for it up to 120 s (a loaded machine starts pyx slowly)
window() {
  local w="" i
  for i in $(seq 1 240); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
# until that many windows of the name are shown, up to 60 s
wait_count() {
  local i
  for i in $(seq 1 120); do
    [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" = "$2" ] && return 0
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

# where a text stands on the last screen ("x y w h"), in the font of a widget class
where() {
  "$WALK_CHECK" --find "$out/$1.ppm" "$2" "$3"
}
click_text() {  # the middle of that text on that screen
  local x y w h look
  read -r x y w h look < <(where "$1" "$2" "$3") || return 1
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
# the open menu: the program's window named after it alone, bigger than a dot; waited for up
# to 30 s
popup() {
  local m i
  for i in $(seq 1 60); do
    m=$(xwininfo -root -tree | awk '/"pyx": \("pyx" "pyx"\)/ { split($5, g, "x"); if (g[1] > 10) { print $1; exit } }')
    [ -n "$m" ] && { echo "$m"; return 0; }
    sleep 0.5
  done
  return 1
}
# a free port on loopback for the command connection: sets `port`
free_port() {
  local p
  port=""
  for p in $(shuf -i 20000-31999 -n 40); do
    ss -Hltn "sport = :$p" 2>/dev/null | grep -q . || { port=$p; return 0; }
  done
  echo "${WALK_NAME:-walk}: no free port"
  exit 1
}
pyx_command() {  # one command over the connection, its reply
  printf '%s\nZEPCONTROL / DISCONNECT\n' "$1" | timeout 20 nc -w 5 127.0.0.1 "$port"
}

# pyx started with the port, the first start's working-directory question answered with the
# empty user folder; sets pid and main (the main window)
start_pyx() {
  [ -n "${port:-}" ] || free_port
  "$WALK_PYX" -p "$port" >"$log" 2>&1 &
  pid=$!
  # a first start asks for the working directory: the empty user folder
  w=$(window "Working directory") || fail "no working-directory question"
  typein "$w" "$WALK_USER"
  # the splash window bears the program's name too: the main window is the one still there
  # once the start-up is over
  window "^Pyxarion$" >/dev/null || fail "no main window"
  sleep 8
  main=$(window "^Pyxarion$") || fail "no main window"
}

# ---- added with the sensor walk: where_in, click_in, open_user_copy
# within a part of the last screen only (X Y W H after the text): a shorter search
where_in() {
  "$WALK_CHECK" --find "$out/$1.ppm" "$2" "$3" "$4" "$5" "$6" "$7"
}
click_in() {
  local x y w h look
  read -r x y w h look < <(where_in "$@") || return 1
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
# an entry of the Tools menu of the browser's current object, by its mnemonic where it has
# one (its underline spoils the match of its text), else by a click on its text
tools_entry() {
  local m
  focus "$main"
  xdotool key alt+t
  m=$(popup) || fail "Alt+T opened no Tools menu"
  sleep 1  # drawn a moment later
  shot_window "tools-$2" "$m"
  if [ -z "${3:-}" ]; then
    xdotool key "$2"
    return 0
  fi
  read -r x y w h look < <(where "tools-$2" QMenu "$1") || fail "the Tools menu has no \"$1\""
  eval "$(xwininfo -id "$m" | awk '/Absolute upper-left X/ { print "mx=" $4 } /Absolute upper-left Y/ { print "my=" $4 }')"
  xdotool mousemove $((mx + x + w / 2)) $((my + y + h / 2)) click 1
}
# the user's own copy of the default scenario (user_walk.sh puts it in the user folder)
# opened in place of the one the preferences bring up: the main window made tall enough for
# every class-bar button, Ctrl+Q on that scenario, the Start Up dialog cancelled, Ctrl+O with
# the copy's path typed in; the scenario's map windows moved off the screen's left part
open_user_copy() {
  local su="" dlg w
  xdotool windowsize "$main" 640 720
  sleep 1
  focus "$main"
  # a click on the empty part of the tree, as a user brings the window forward
  xdotool mousemove --window "$main" 200 300 click 1
  sleep 1
  xdotool key ctrl+q
  sleep 2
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
  dlg=$(window "Open") || fail "Ctrl+O opened no dialog"
  typein "$dlg" "$WALK_USER/Default.sc"
  sleep 4
  grep -q "Cannot load" "$log" && fail "the scenario did not load"
  # the scenario's map window opens along the bottom of the screen, over the class bar
  for w in $(xdotool search --name "^2D Map" 2>/dev/null); do xdotool windowmove "$w" 1700 0; done
  sleep 1
}
