#!/bin/bash
# A bistatic radar's transmitter-to-radar line on the map, as the windowed program draws it on
# the virtual display (run by user_walk.sh in its set-up; BISTATIC_PIXELS names the pixel
# counter): over the command port a ground radar takes as its transmitter a radar 500 km above
# a site some 1300 km east; the paused clock steps to one time with the line off, grabs the
# map window, turns the line on in one colour and steps back to that time, grabs it again.
# The line is there when the grabs differ in enough pixels of its colour. Then a time is typed
# into the map's time pane: the clock stands there after Enter, and a text that is no time
# leaves it.
set -eu
trap 'echo "bistatic line shots: stopped at line $LINENO"' ERR
export WALK_NAME="bistatic line shots"
. "$(dirname "$0")/walk_lib.sh"
counter=${BISTATIC_PIXELS:?the pixel counter is not named}
rm -f "$out"/*.ppm "$out"/*.png
start_pyx
ack() {  # one command that must be acknowledged (the connection's acknowledgements on)
  local reply
  reply=$(pyx_command "ZEPCONTROL / ACKON"$'\n'"$1") || fail "no reply to \"$1\" on port $port"
  [ "$reply" = ACKACK ] || fail "\"$1\" answered \"$reply\""
}
ack "SETUNITS / KM"
ack "NEW / */Facility Rx"
ack "NEW / */Facility Tx"
ack "SETPOSITION */Facility/Rx GEODETIC 40 -100 0"
# each command comes on a connection of its own, whose distances are metres: the transmitter
# stands 500 km up (the connection keeps SETUNITS KM), in sight of the radar over the Earth's curve (500 m there would be below it)
ack "SETPOSITION */Facility/Tx GEODETIC 40 -85 500"
ack "NEW / */Facility/Rx/Radar Rcv"
ack "NEW / */Facility/Tx/Radar Xmt"
ack "SETRDRDEFN */Facility/Tx/Radar/Xmt MONOSTATIC 30 WAVE 0.05"
ack "SETRDRDEFN */Facility/Rx/Radar/Rcv BISTATIC */Facility/Tx/Radar/Xmt"
map=$(window "^2D Map") || fail "no map window"
move_window "$map" 0 0 || fail "the map window did not move"
# the map grabbed as NAME until two grabs in a row agree: its repaint after a step is over
steady() {
  shot_window "$1" "$map"
  cmp -s "$out/$1.ppm" "$out/$1-before.ppm" && return 0
  cp "$out/$1.ppm" "$out/$1-before.ppm"
  return 1
}
# the clock starts stopped and steps only while paused: reset pauses it
ack "SETRDRGFX */Facility/Rx/Radar/Rcv XMTRECEIVER OFF"
ack "ANIMATE * RESET"
ack "ANIMATE * STEP FORWARD"
rm -f "$out/line-off-before.ppm"
wait_for 30 "the map to stand still after the step" steady line-off || true
# black: the second colour of the default preferences' table (white, black)
ack "SETRDRGFX */Facility/Rx/Radar/Rcv XMTRECEIVER ON black SOLID 3"
ack "ANIMATE * STEP REVERSE"
ack "ANIMATE * STEP FORWARD"
# the line drawn: new pixels in its colour, at least as many as its length in columns
width=$(head -n 2 "$out/line-off.ppm" | tail -n 1)
width=${width%% *}
line_drawn() {
  local c
  read -r _ c _ < <("$counter" "$out/line-off.ppm" "$out/line-on.ppm" 0 0 0) || return 1
  [ "$c" -ge $((width * 15 / 360)) ]
}
shot_until line-on "$map" 30 "the line to its transmitter drawn" line_drawn || true
rm -f "$out/line-on-before.ppm"
wait_for 30 "the map to stand still with the line" steady line-on || true
"$WALK_CHECK" --png "$out/line-off.ppm" "$out/line-off.png"
"$WALK_CHECK" --png "$out/line-on.ppm" "$out/line-on.png"
read -r changed coloured r g b x0 y0 x1 y1 < <("$counter" "$out/line-off.ppm" "$out/line-on.ppm" 0 0 0) ||
  fail "the grabs could not be compared"
echo "bistatic line shots: $changed pixels changed, $coloured in the line's colour; commonest $r $g $b; box $x0 $y0 $x1 $y1"
# the whole map of the Earth spans the grab's width: the sites stand at longitude -100 and -85
# (the grab's second header line holds its width and height)
width=$(head -n 2 "$out/line-on.ppm" | tail -n 1)
width=${width%% *}
rx=$((width * 80 / 360)) tx=$((width * 95 / 360))
# at least one new pixel a column (the line crosses the map's grid and its own markers)
[ "$coloured" -ge $((tx - rx)) ] || fail "only $coloured new pixels in the line's colour; no line from $rx to $tx"
[ $((coloured * 10)) -ge $((changed * 9)) ] || fail "of $changed new pixels only $coloured are in the line's colour"
[ "$x0" -ge $((rx - 6)) ] && [ "$x1" -le $((tx + 6)) ] && [ $((x1 - x0)) -ge $(((tx - rx) * 8 / 10)) ] ||
  fail "the new pixels span $x0..$x1, not the line from the radar at $rx to its transmitter at $tx"
[ $((y1 - y0)) -le 8 ] || fail "the new pixels span $y0..$y1 in height: more than a line along the parallel"

# A time typed into the map's time pane (the right end of its status bar), as a person does it:
# a double click opens the pane's field, the typed time and Enter make it the clock's time,
# which the pane then shows; a text that is no time leaves the clock where it was.
clock() {  # the animation time the program answers, in the connection's date unit
  local reply
  reply=$(pyx_command "GETANIMTIME *") || fail "no reply to GETANIMTIME"
  reply=${reply#*\"}
  echo "${reply%%\"*}"
}
# the map opens with its status bar, as the Application's display switches ask
move_window "$map" 0 0 || fail "the map window did not move"
now=$(clock)
[ -n "$now" ] || fail "GETANIMTIME gave no time"
typed="$(LC_ALL=C date -u -d "${now%.*} UTC + 5400 seconds" "+%-d %b %Y %H:%M:%S").${now##*.}"
eval "$(xdotool getwindowgeometry --shell "$map")"
type_time() {
  xdotool mousemove --window "$map" $((WIDTH - 145)) $((HEIGHT - 11)) click --repeat 2 --delay 120 1
  sleep 1
  xdotool type --delay 20 "$1"
  shot_window "$2" "$map"
  xdotool key Return
}
clock_is() { [ "$(clock)" = "$1" ]; }
type_time "$typed" time-typing
wait_for 30 "the clock to stand at \"$typed\"" clock_is "$typed" || true
[ "$(clock)" = "$typed" ] || fail "the clock stands at \"$(clock)\" after \"$typed\" was typed into the time pane (it was \"$now\")"
shot_until time-typed "$map" 30 "the time pane to show \"Time: $typed\"" where time-typed QLabel "Time: $typed" || true
"$WALK_CHECK" --png "$out/time-typing.ppm" "$out/time-typing.png"
"$WALK_CHECK" --png "$out/time-typed.ppm" "$out/time-typed.png"
where time-typed QLabel "Time: $typed" >/dev/null || fail "the time pane does not show \"Time: $typed\""
type_time "soon" time-refusing
# a refusal changes nothing to wait for: a while for it to be handled
sleep 2
[ "$(clock)" = "$typed" ] || fail "the clock moved to \"$(clock)\" after \"soon\" was typed"
shot time-refused
"$WALK_CHECK" --png "$out/time-refused.ppm" "$out/time-refused.png"
echo "bistatic line shots: the time typed into the map's time pane, \"$typed\", is the clock's; \"soon\" was refused"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "bistatic line shots: done; grabs in $out"
