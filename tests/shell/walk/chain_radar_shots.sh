#!/bin/bash
# A chain's Definition page and a radar's System page as the windowed program shows them, on
# the virtual display (run by user_walk.sh in its set-up): over the command port the default
# scenario gets a chain of three members and two monostatic radars; each is picked in the
# browser and its Basic sheet opened with Ctrl+B, the radar's through the Properties menu.
# The grabs are written as PNG and looked at: three text rows in the member list and no
# fourth, the four buttons' pictures drawn with their proportions, the radar's transmitter
# tree in the grey of disabled controls, the wavelength's digits in its field.
set -eu
trap 'echo "chain and radar shots: stopped at line $LINENO"' ERR
export WALK_NAME="chain and radar shots"
. "$(dirname "$0")/walk_lib.sh"
rm -f "$out"/*.ppm "$out"/*.png
start_pyx
focus "$main"
ack() {  # one command that must be acknowledged (the connection's acknowledgements on)
  local reply
  reply=$(pyx_command "ZEPCONTROL / ACKON"$'\n'"$1") || fail "no reply to \"$1\" on port $port"
  # the control's acknowledgement, then the command's, without separators
  [ "$reply" = ACKACK ] || fail "\"$1\" answered \"$reply\""
}
ack "NEW / */Chain Relay"
for m in Facility/Canberra Satellite/Sat1 Facility/Madrid; do ack "ADDOBJECT */Chain/Relay $m"; done
ack "NEW / */Facility/Canberra/Radar Tracker"
ack "NEW / */Facility/Madrid/Radar Beacon"
# 30 dBW at 0.05 m (6 GHz)
ack "SETRDRDEFN */Facility/Canberra/Radar/Tracker MONOSTATIC 30 WAVE 0.05"
# grabs the window (or the screen, "root") as NAME until CHECK passes on the grab (a loaded
# machine paints late), up to 40 tries (times the suite's factor); the PNG of the last grab
# stays to be looked at
grab_until() {
  local name=$1 w=$2 check=$3 i tries
  tries=$(scaled 40)
  for i in $(seq 1 "$tries"); do
    if [ "$w" = root ]; then shot "$name"; else shot_window "$name" "$w"; fi
    "$check" 2>"$out/$name.why" && { rm -f "$out/$name.why"; break; }
    [ "$i" = "$tries" ] && { cat "$out/$name.why"; return 1; }
    sleep 1
  done
  "$WALK_CHECK" --png "$out/$name.ppm" "$out/$name.png"
}
# three rows in the member list, no fourth; the four buttons' pictures with their proportions
chain_page() {
  "$WALK_CHECK" --rows "$out/chain-definition.ppm" QListWidget Facility/Canberra Satellite/Sat1 Facility/Madrid || {
    echo "the member list does not show the chain's three members as three rows" >&2
    return 1
  }
  local icon
  for icon in ChAdd303.png ChRemove304.png ChUp302.png ChDown301.png; do
    "$WALK_CHECK" --bitmap "$out/chain-definition.ppm" "$PYX_HOME/PyxData/Pixmaps/$icon" >"$out/$icon.at" || {
      echo "the button picture $icon is not drawn" >&2
      return 1
    }
  done
  [ "$(cat "$out"/*.png.at | sort -u | wc -l)" = 4 ] || { echo "the four pictures are not drawn in four places" >&2; return 1; }
}
# the tree lists the other monostatic radar under its facility, greyed: this radar transmits
# itself (a row's text holds its level's indent); the wavelength's digits in the field of the
# "Wavelength:" caption, on its row
radar_page() {
  local row look vx vy vw vh
  for row in Madrid "  Beacon"; do
    look=$(where radar-system QListWidget "$row") || { echo "the transmitter tree does not list \"$row\"" >&2; return 1; }
    [ "${look##* }" = greyed ] || { echo "the transmitter tree's \"$row\" is not greyed" >&2; return 1; }
  done
  read -r vx vy vw vh _ < <(where radar-system QLineEdit "0.05000000") || {
    echo "no field shows the wavelength 0.05000000" >&2
    return 1
  }
  "$WALK_CHECK" --find "$out/radar-system.ppm" QLabel "Wavelength:" 0 $((vy - 8)) "$vx" $((vh + 16)) >/dev/null || {
    echo "the digits 0.05000000 at $vx $vy are not in the field of the \"Wavelength:\" caption" >&2
    return 1
  }
}
# the browser as large as the screen's left, the map windows aside
xdotool windowsize "$main" 640 1100
for w in $(xdotool search --name "^2D Map" 2>/dev/null); do xdotool windowmove "$w" 1700 0; done
wait_for 30 "the main window to be 640x1100" sized_as "$main" 640 1100 || true
browser_lists() { where browser QTreeWidget Relay >/dev/null && where browser QTreeWidget Tracker >/dev/null; }
grab_until browser root browser_lists || fail "the browser does not list the new chain and radar"
# the chain: its Definition page, the Basic sheet's first
click_text browser QTreeWidget Relay || fail "no Relay in the browser"
focus "$main"
xdotool key ctrl+b
sheet=$(window "^Relay - Basic Properties$") || fail "Ctrl+B opened no \"Relay - Basic Properties\""
xdotool windowmove "$sheet" 0 0
grab_until chain-definition "$sheet" chain_page || fail "the chain's Definition page is not as it should be"
focus "$sheet"
xdotool key Escape
wait_count "^Relay - Basic Properties$" 0 || fail "Escape left the chain's sheet open"
# the radar: picked in the browser, its Basic sheet from the Properties menu
click_text browser QTreeWidget Tracker || fail "no Tracker in the browser"
focus "$main"
xdotool key alt+p
popup >/dev/null || fail "Alt+P opened no Properties menu"
xdotool key b
sheet=$(window "^Tracker - Basic Properties$") || fail "the Properties menu opened no \"Tracker - Basic Properties\""
xdotool windowmove "$sheet" 0 0
grab_until radar-system "$sheet" radar_page || fail "the radar's System page is not as it should be"
focus "$sheet"
xdotool key Escape
wait_count "^Tracker - Basic Properties$" 0 || fail "Escape left the radar's sheet open"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "chain and radar shots: done; grabs in $out"
