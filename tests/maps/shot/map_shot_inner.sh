#!/bin/bash
# Inside the virtual display (see map_shot.sh): pyx with its windows and a loopback port opens
# the scenario of its working directory; the animation reset by command, then the screen taken.
set -eu
export WALK_NAME="map shot"
source "$SHOT_HERE/../../shell/walk/walk_lib.sh"
out=$SHOT_OUT
log=$out/pyx.log
# a port pyx is seen to hold itself (walk_lib.sh): another, and pyx again, when a run beside
# this one took it first
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
for try in 1 2 3 4 5; do
  free_port
  "$SHOT_PYX" -p "$port" >"$log" 2>&1 &
  pid=$!
  claim_port && break
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$try" = 5 ] && { echo "map shot: pyx held none of five ports"; tail -20 "$log"; exit 1; }
done
if ! /usr/bin/python3 "$SHOT_HERE/map_shot_drive.py" "$port" "$SHOT_FRAMES" "$pid"; then
  echo "map shot: the scenario was not loaded over the port"
  tail -40 "$log"
  exit 1
fi
if grep -q "failed" "$log"; then
  echo "map shot: a command failed"
  tail -20 "$log"
  exit 1
fi
# the map window paints after the load; it opens under the main window, which goes aside
window "^2D Map" >/dev/null || { echo "map shot: the scenario shows no map window"; tail -20 "$log"; exit 1; }
for w in $(xdotool search --name "^2D Map" 2>/dev/null); do xdotool windowraise "$w"; done
for w in $(xdotool search --name "^Pyxarion$" 2>/dev/null); do xdotool windowmove "$w" 0 600; done
for w in $(xdotool search --onlyvisible --name "^Pyxarion$" 2>/dev/null); do
  wait_for 30 "the main window to stand at 0,600" stands_at "$w" 0 600 || true
done
# the screen once two grabs in a row agree: the map's painting is over
screen_steady() {
  xwd -root -silent | xwdtopnm 2>/dev/null >"$out/shot-next.ppm"
  cmp -s "$out/shot-next.ppm" "$out/shot-last.ppm" && return 0
  mv "$out/shot-next.ppm" "$out/shot-last.ppm"
  return 1
}
wait_for 30 "the screen to stand still" screen_steady || true
rm -f "$out/shot-next.ppm" "$out/shot-last.ppm"
for w in $(xdotool search --name "." 2>/dev/null); do echo "$w $(xdotool getwindowname "$w") $(xdotool getwindowgeometry "$w" | tr "\n" " ")"; done >"$out/windows.txt" 2>&1 || true
xwd -root -silent | xwdtopnm 2>/dev/null >"$out/shot.ppm"
# the picture the map window saved at the animation's reset (its SoftVTR frame)
cp "$SHOT_FRAMES/scene0000.bmp" "$out/" || { echo "map shot: the map window saved no picture"; tail -20 "$log"; exit 1; }
