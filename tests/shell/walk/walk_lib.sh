#!/bin/bash
# Shell functions the walks share: sourced by the walk scripts (see user_walk.sh).

# Time: every wait polls for the state it needs, up to a deadline given in seconds on an idle
# machine and scaled by the suite's factor (PYX_TEST_SLOWDOWN, which the test registration
# sets: larger under the sanitizer); one that gives up says what it waited for.
slow=${PYX_TEST_SLOWDOWN:-1}
scaled() {  # SECONDS times the factor, whole seconds
  awk -v s="$1" -v f="$slow" 'BEGIN { t = s * f; printf "%d", t == int(t) ? t : int(t) + 1 }'
}
# wait_for SECONDS WHAT COMMAND [ARG...]: COMMAND tried every half second until it succeeds;
# answers 1 once the scaled SECONDS are over, or pyx (`pid`, when set) has ended
wait_for() {
  local limit=$(scaled "$1") what=$2 end
  shift 2
  end=$((SECONDS + limit))
  until "$@"; do
    if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "${WALK_NAME:-walk}: pyx ended while the walk waited for $what" >&2
      return 1
    fi
    if [ "$SECONDS" -ge "$end" ]; then
      echo "${WALK_NAME:-walk}: gave up after $limit s waiting for $what" >&2
      return 1
    fi
    sleep 0.5
  done
}

# Outside the display: the tools, a scratch home with empty settings, and the environment
# pyx and its checker run in. Sets `work` (removed at exit) and exports WALK_* for the inner
# script. Screens and logs go to a folder of this run's own under OUT_DIR (OUT_DIR/last
# names the latest), so that walks run side by side never write over each other's; the
# folders of earlier runs no walk is using any more are removed.
#   walk_setup NAME PYX CHECKER DATA_DIR OUT_DIR
walk_setup() {
  local name=$1 t d
  # without the display's tools the walk cannot run: 77, which the test takes as skipped
  for t in Xvfb xdotool xwd xwdtopnm ss flock; do
    type -P "$t" >/dev/null || { echo "$name: skipped, $t is missing (scripts/deps.sh installs it)"; exit 77; }
  done
  own_run_folder "$5"
  WALK_OUT=$run_dir
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
  export XDG_RUNTIME_DIR=$work/run PYX_HOME=$4 FONTCONFIG_FILE=$WALK_DIR/fonts.conf QT_QPA_PLATFORM=xcb
  export TMPDIR=$work/tmp
  export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
  fresh_settings
  export WALK_NAME=$name WALK_PYX=$2 WALK_CHECK=$3 WALK_OUT WALK_USER=$work/user PYX_TEST_SLOWDOWN=$slow
  mkdir -p "$WALK_USER"
}
# A folder of this run's own under DIR, in `run_dir` (DIR/last names the latest), held by
# a lock on it while this shell and what it starts run; the folders of earlier runs that
# nothing holds any more are removed.   own_run_folder DIR
own_run_folder() {
  local d
  mkdir -p "$1"
  for d in "$1"/run.*; do
    [ -d "$d" ] && flock -n "$d/.lock" rm -rf "$d" 2>/dev/null || true
  done
  run_dir=$(mktemp -d "$1/run.XXXXXX")
  exec {run_lock}>"$run_dir/.lock"
  flock -n "$run_lock" || { echo "${WALK_NAME:-walk}: $run_dir is held by another run"; exit 1; }
  ln -sfn "${run_dir##*/}" "$1/last"
}
# the scratch home and settings as a first start finds them: empty
fresh_settings() {
  rm -rf "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
  chmod 700 "$XDG_RUNTIME_DIR"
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
# shot_until NAME WINDOW SECONDS WHAT CHECK [ARG...]: WINDOW (or the screen, "root") grabbed as
# NAME until CHECK passes on the grab (a loaded machine paints late)
grab_as() {
  local name=$1 w=$2
  shift 2
  if [ "$w" = root ]; then shot "$name"; else shot_window "$name" "$w"; fi
  "$@" >/dev/null 2>&1
}
shot_until() {
  local name=$1 w=$2 secs=$3 what=$4
  shift 4
  wait_for "$secs" "$what" grab_as "$name" "$w" "$@"
}
fail() {
  echo "${WALK_NAME:-walk}: $*"
  shot failed || true
  tail -40 "$log" || true
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  exit 1
}
# the first shown window of that name, in `found`
shown() {
  found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
  [ -n "$found" ]
}
# the window of that name, waiting for it up to 120 s (a loaded machine starts pyx slowly)
window() {
  local found
  wait_for 120 "a window named \"$1\"" shown "$1" || return 1
  echo "$found"
}
shown_count() {
  [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" = "$2" ]
}
# until that many windows of the name are shown, up to 60 s
wait_count() {
  wait_for 60 "$2 shown windows named \"$1\"" shown_count "$1" "$2"
}
# the window of the keyboard's focus is that one
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus() {  # without a window manager the pointer's window takes the keys
  xdotool mousemove --window "$1" 100 100 2>/dev/null || true
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_for 30 "the keyboard's focus on window $1" has_focus "$1" || true
}
# the window's upper-left corner stands at X Y on the screen
stands_at() {
  local g
  g=$(xwininfo -id "$1" 2>/dev/null) || return 1
  [ "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$g")" = "$2" ] &&
    [ "$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$g")" = "$3" ]
}
# move_window WINDOW X Y: moved there, and waited for until the server has it there
move_window() {
  xdotool windowmove "$1" "$2" "$3"
  wait_for 30 "window $1 to stand at $2,$3" stands_at "$1" "$2" "$3"
}
# the number of words of the scenario's ALLINSTANCENAMES reply (grows with each new object),
# and whether it has grown past COUNT:   more_objects_than COUNT
object_count() { pyx_command "ALLINSTANCENAMES /" | wc -w; }
more_objects_than() { [ "$(object_count)" -gt "$1" ]; }
# the window is W by H pixels:   sized_as WINDOW W H
sized_as() {
  local g
  g=$(xwininfo -id "$1" 2>/dev/null) || return 1
  grep -q "^ *Width: $2$" <<<"$g" && grep -q "^ *Height: $3$" <<<"$g"
}
# the number of pyx's (`pid`) windows shown
pyx_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
pyx_windows_are() { [ "$(pyx_windows)" = "$1" ]; }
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
# the open menu: the program's window named after it alone, bigger than a dot, in `found`
open_menu() {
  found=$(xwininfo -root -tree | awk '/"pyx": \("pyx" "pyx"\)/ { split($5, g, "x"); if (g[1] > 10) { print $1; exit } }')
  [ -n "$found" ]
}
# the open menu, waited for up to 30 s
popup() {
  local found
  wait_for 30 "an open menu or list" open_menu || return 1
  echo "$found"
}
# pick X Y TYPED SHOT WINDOW WHAT CHECK...: the choice at X Y opened by a click, an item
# picked by typing its start and Return, until CHECK passes on a grab of WINDOW (as SHOT);
# up to three tries. A list's search by typing starts anew after a pause of 400 ms between
# keys, so on a loaded machine the keys may pick another item of the same first letter.
pick() {
  local x=$1 y=$2 typed=$3 shot=$4 win=$5 what=$6 try
  shift 6
  for try in 1 2 3; do
    xdotool mousemove "$x" "$y" click 1
    popup >/dev/null || continue
    xdotool type --delay 1 -- "$typed"
    xdotool key Return
    shot_until "$shot" "$win" 10 "$what" "$@" && return 0
    echo "${WALK_NAME:-walk}: try $try typing \"$typed\" did not give $what; again" >&2
  done
  return 1
}

# The command port. pyx takes ports from 5000 to 32000, below the range the kernel hands out
# to outgoing connections, so it cannot take one from the kernel: the walk picks one nothing
# listens on and then waits to see pyx itself listen there (claim_port). A run beside this
# one that got the port first makes pyx start again on another.
free_port() {  # sets `port`
  local p
  port=""
  for p in $(shuf -i 5000-32000 -n 64); do
    ss -Hltn "sport = :$p" 2>/dev/null | grep -q . || { port=$p; return 0; }
  done
  echo "${WALK_NAME:-walk}: no free port"
  exit 1
}
# pyx (`pid`) listens on `port` itself, or has said that it cannot
port_held() { ss -Hltnp "sport = :$port" 2>/dev/null | grep -q "pid=$pid,"; }
port_known() { port_held || grep -q "Error binding to socket" "$log"; }
claim_port() {
  wait_for 60 "pyx to listen on port $port" port_known && port_held
}
# pyx started on a port of its own, the first start's working-directory question answered
# with the empty user folder, its main window shown: sets pid and port
launch_pyx() {
  local try w
  for try in 1 2 3 4 5; do
    free_port
    "$WALK_PYX" -p "$port" >"$log" 2>&1 &
    pid=$!
    w=$(window "Working directory") || fail "no working-directory question"
    typein "$w" "$WALK_USER"
    window "^Pyxarion$" >/dev/null || fail "no main window"
    claim_port && return 0
    echo "${WALK_NAME:-walk}: pyx does not hold port $port (another program took it first); it starts again on another"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    fresh_settings
  done
  fail "pyx held none of five ports"
}

# The walk's command connection, opened once pyx listens and kept for the walk, so that no
# command waits for the slot of the one before it. Its acknowledgements are on: each command
# answers one ("ACK", "NACK"), then its reply's messages (a 40-byte header, its length of
# data), and a last ZEPCONTROL after a caller's commands marks the end of their replies.
rmt=""
rmt_open() {
  exec {rmt}<>"/dev/tcp/127.0.0.1/$port" || fail "no command connection to port $port"
  printf 'ZEPCONTROL / ACKON\n' >&"$rmt"
  local LC_ALL=C IFS= ack
  read -r -N 3 -t "$(scaled 60)" -u "$rmt" ack && [ "$ack" = ACK ] ||
    fail "the command connection on port $port did not acknowledge (\"$ack\")"
}
# one message from the connection: an acknowledgement, set in `rmt_ack`, or a reply header
# and its data, set in `rmt_text`
rmt_message() {
  local LC_ALL=C IFS= head rest len t=$1
  rmt_ack="" rmt_text=""
  read -r -N 3 -t "$t" -u "$rmt" head || return 1
  case $head in
    ACK) rmt_ack=ACK; return 0 ;;
    NAC) read -r -N 1 -t "$t" -u "$rmt" rest || return 1; rmt_ack=NACK; return 0 ;;
  esac
  read -r -N 37 -t "$t" -u "$rmt" rest || return 1
  head+=$rest
  IFS=' ' read -r _ len _ <<<"$head"
  [[ $len =~ ^[0-9]+$ ]] || { echo "${WALK_NAME:-walk}: a reply header \"$head\" without its length" >&2; return 1; }
  rmt_text=$head
  if [ "$len" -gt 0 ]; then
    read -r -N "$len" -t "$t" -u "$rmt" rest || return 1
    rmt_text+=$rest
  fi
}
# commands over the walk's connection (one a line), their replies as pyx sends them; the
# acknowledgements with them only when the commands turn them on (ZEPCONTROL / ACKON)
pyx_command() {
  local line n=0 acks=0 seen=0 show=0 t
  [ -n "$rmt" ] || { echo "${WALK_NAME:-walk}: no command connection (start_pyx opens it)" >&2; return 1; }
  t=$(scaled 60)
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    [ "$line" = "ZEPCONTROL / ACKON" ] && show=1
    printf '%s\n' "$line" >&"$rmt"
    n=$((n + 1))
  done <<<"$1"
  printf 'ZEPCONTROL / ACKON\n' >&"$rmt"
  while [ "$seen" -le "$n" ]; do
    rmt_message "$t" || { echo "${WALK_NAME:-walk}: no reply to \"$1\" on port $port within $t s" >&2; return 1; }
    if [ -n "$rmt_ack" ]; then
      seen=$((seen + 1))
      [ "$show" = 1 ] && [ "$seen" -le "$n" ] && printf '%s' "$rmt_ack"
    else
      printf '%s' "$rmt_text"
    fi
  done
  return 0
}

# the start-up over: the splash gone, the preferences' default scenario up with its map
# window, and commands served
started() {
  shown_count "^Pyxarion$" 1 && shown "^2D Map"
}
# pyx started as launch_pyx starts it, its start-up over, the command connection opened;
# sets pid, port and main (the main window)
start_pyx() {
  launch_pyx
  # the splash window bears the program's name too: the main window is the one still there
  # once the start-up is over
  wait_for 120 "the start-up to end (the splash gone, a map window shown)" started || fail "the start-up did not end"
  main=$(window "^Pyxarion$") || fail "no main window"
  rmt_open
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
  if [ -z "${3:-}" ]; then
    # the key reaches the menu after the events that opened it; the grab is for a person, and
    # a popup that was closing when it was found (a list's, a tip's) cannot be grabbed
    shot_window "tools-$2" "$m" || true
    xdotool key "$2"
    return 0
  fi
  # drawn a moment later
  shot_until "tools-$2" "$m" 30 "the Tools menu to show \"$1\"" where "tools-$2" QMenu "$1" || true
  read -r x y w h look < <(where "tools-$2" QMenu "$1") || fail "the Tools menu has no \"$1\""
  eval "$(xwininfo -id "$m" | awk '/Absolute upper-left X/ { print "mx=" $4 } /Absolute upper-left Y/ { print "my=" $4 }')"
  xdotool mousemove $((mx + x + w / 2)) $((my + y + h / 2)) click 1
}
# the user's own copy of the default scenario (user_walk.sh puts it in the user folder)
# opened in place of the one the preferences bring up: the main window made tall enough for
# every class-bar button, Ctrl+Q on that scenario, the Start Up dialog cancelled, Ctrl+O with
# the copy's path typed in; the scenario's map windows moved off the screen's left part
copy_opened() { grep -q "Cannot load" "$log" || shown "^2D Map"; }
open_user_copy() {
  local su dlg w
  xdotool windowsize "$main" 640 720
  wait_for 30 "the main window to be 640x720" sized_as "$main" 640 720 || true
  focus "$main"
  # a click on the empty part of the tree, as a user brings the window forward
  xdotool mousemove --window "$main" 200 300 click 1
  xdotool key ctrl+q
  su=$(window "Start Up$") || fail "closing the scenario offered no Start Up dialog"
  focus "$su"
  xdotool key Escape
  wait_count "Start Up$" 0 || fail "Escape did not close the Start Up dialog"
  focus "$main"
  xdotool key ctrl+o
  dlg=$(window "Open") || fail "Ctrl+O opened no dialog"
  typein "$dlg" "$WALK_USER/Default.sc"
  wait_for 60 "the user's copy of the scenario to open (its map window shown)" copy_opened ||
    fail "the scenario did not open"
  grep -q "Cannot load" "$log" && fail "the scenario did not load"
  # the scenario's map window opens along the bottom of the screen, over the class bar
  for w in $(xdotool search --name "^2D Map" 2>/dev/null); do xdotool windowmove "$w" 1700 0; done
  for w in $(xdotool search --onlyvisible --name "^2D Map" 2>/dev/null); do
    wait_for 30 "the map window $w to stand at 1700,0" stands_at "$w" 1700 0 || true
  done
}
