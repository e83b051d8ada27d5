#!/bin/bash
# Graph and map pictures of a run without a display: `pyx --run` (no DISPLAY, Qt offscreen)
# loads the bundled default scenario and saves the shipped satellite graphs with GRAPH ...
# SAVEAS; each file must be a PNG of the chart's size that shows more than its background, and
# a graph asked into a folder that is not there fails its command. SAVEMAP saves the
# scenario's map (no window shows it) as PNG at the size asked, with its coastlines and the
# satellites' tracks, markers and labels at the animation time, and as PDF; a name of another
# kind fails its command.
#   graph_headless.sh PYX DATA_DIR OUT_DIR
set -eu
pyx=$1 data=$2 out=$3
. "$(dirname "$0")/headless_lib.sh"
headless_setup "graph headless" "$data" "$out"
styles=("Altitude" "Latitude Longitude" "Beta Angle")
{
  echo 'LOAD / Scenario ${PYX_HOME}/PyxData/Scenarios/Default/Default.sc'
  for s in "${styles[@]}"; do echo "GRAPH */Satellite/Sat1 SAVEAS \"$s\" $out/${s// /_}.png"; done
  echo "GRAPH */Satellite/Sat1 SAVEAS \"Altitude\" $work/nowhere/alt.png"
  echo "SAVEMAP * $out/map.png 900 450"
  echo "SAVEMAP * $out/map.pdf"
  echo "SAVEMAP * $out/map.bmp"
  # the same time again, reached by the clock: the first picture showed the vehicles already
  echo "ANIMATE * RESET"
  echo "SAVEMAP * $out/map-reset.png 900 450"
} >"$work/graphs.cmd"
rc=0
(cd "$work" && "$pyx" --run "$work/graphs.cmd" >"$out/graphs.log" 2>&1) || rc=$?
failures=0
[ "$rc" = 1 ] || { echo "graph headless: the run ended with $rc, not 1 (a graph and a map cannot be saved)"; failures=1; }
grep -qF "10 commands, 2 failed" "$out/graphs.log" || { echo "graph headless: not 2 of 10 commands failed"; failures=1; }
grep -qF "names no .png or .pdf file" "$out/graphs.log" || { echo "graph headless: the .bmp map was not refused with its reason"; failures=1; }
[ ! -e "$out/map.bmp" ] || { echo "graph headless: a .bmp map was written"; failures=1; }
head -c 5 "$out/map.pdf" 2>/dev/null | grep -q '%PDF-' || { echo "graph headless: map.pdf is no PDF"; failures=1; }
# the map: the size asked, its coastlines and the satellites' tracks drawn over its background
/usr/bin/python3 - "$out/map.png" <<'PY' || failures=1
import sys
from PIL import Image
f = sys.argv[1]
try:
    img = Image.open(f).convert("RGB")
except Exception as e:
    print("graph headless: %s is no picture: %s" % (f, e)); sys.exit(1)
if img.size != (900, 450):
    print("graph headless: %s is %s, not 900 x 450" % (f, img.size)); sys.exit(1)
colours = dict((c, n) for n, c in img.getcolors(1 << 20))
background = max(colours, key=colours.get)
drawn = sum(n for c, n in colours.items() if c != background)
if drawn < 900 * 450 // 50 or len(colours) < 4:
    print("graph headless: %s shows little but its background (%d pixels, %d colours)" % (f, drawn, len(colours)))
    sys.exit(1)
PY
# the vehicles' markers and labels at the animation time are on the first picture: the clock
# reset to that time draws the very same
/usr/bin/python3 - "$out/map.png" "$out/map-reset.png" <<'PY' || failures=1
import sys
from PIL import Image, ImageChops
a, b = (Image.open(f).convert("RGB") for f in sys.argv[1:3])
box = ImageChops.difference(a, b).getbbox() if a.size == b.size else (0, 0) + a.size
if box:
    print("graph headless: the map saved after the load differs from the one at the same time after ANIMATE RESET within %s (the vehicles were not drawn)" % (box,))
    sys.exit(1)
PY
[ ! -e "$work/nowhere" ] || { echo "graph headless: the missing folder was made"; failures=1; }
for s in "${styles[@]}"; do
  f="$out/${s// /_}.png"
  graph_png_ok "graph headless" "$f" || failures=1
done
[ "$failures" = 0 ] || tail -20 "$out/graphs.log"
exit $failures
