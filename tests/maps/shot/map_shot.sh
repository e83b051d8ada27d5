#!/bin/bash
# The map window as a person sees it: pyx runs with its windows on a virtual X display, loads
# a scenario with one map (no bars, 1000 x 500 at the screen's corner, equidistant
# cylindrical, very low coastlines, a 30-degree grid, one facility) at start, is driven over a
# loopback command port, and a screenshot of the drawing area is checked against a coastline mask made
# independently (tools/make_map_shot_mask.py) and against the grid and facility places; the
# same scene saved by a run without windows is compared with the drawing area.
#   map_shot.sh PYX DATA_DIR OUT_DIR
set -eu
pyx=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
for t in Xvfb xdotool xwd xwdtopnm /usr/bin/python3; do
  command -v "$t" >/dev/null || { echo "map shot: $t is missing (scripts/deps.sh installs it)"; exit 77; }
done
/usr/bin/python3 -c "import PIL" 2>/dev/null || { echo "map shot: python3-pil is missing (scripts/deps.sh installs it)"; exit 77; }
# the screens and frames in a folder of this run's own (OUT_DIR/last), as the walks keep theirs
export WALK_NAME="map shot"
source "$here/../../shell/walk/walk_lib.sh"
own_run_folder "$3"
out=$run_dir
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run PYX_HOME=$data FONTCONFIG_FILE=$here/../../shell/walk/fonts.conf
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pyx" "$work/user" "$work/scen" && chmod 700 "$XDG_RUNTIME_DIR"
# the working directory is known (no first-start question) and holds the scenario pyx opens at start
printf '[SOFTWARE\\QRV\\PYX\\4.0]\nPYXDB = %s\n' "$work/user" >"$XDG_CONFIG_HOME/pyx/registry.ini"
sed "s#@SHOTDIR@#$work/scen#" "$here/../../data/maps/shot/Shot.sc" >"$work/user/Default.sc"
cp "$here/../../data/maps/shot/f1.f" "$work/user/"
export SHOT_PYX=$pyx SHOT_OUT=$out SHOT_FRAMES=$work/scen SHOT_HERE=$here
bash "$here/../../shell/walk/on_xvfb.sh" bash "$here/map_shot_inner.sh"
# the same scene saved without windows (pyx --run, no display): its frame is drawn at the
# window layout's size and must show what the screen showed
rm -rf "$work/scen" && mkdir -p "$work/scen"
sed "s#@SHOTDIR@#$work/scen#" "$here/../../data/maps/shot/Shot.sc" >"$work/user/Shot.sc"
printf 'LOAD / Scenario %s/user/Shot.sc\nANIMATE * RESET\n' "$work" >"$work/headless.cmd"
if ! (cd "$work" && env -u DISPLAY -u QT_QPA_PLATFORM "$pyx" --run "$work/headless.cmd" >"$out/headless.log" 2>&1) ||
   ! cp "$work/scen/scene0000.bmp" "$out/headless.bmp"; then
  echo "map shot: the scene saved without windows was not written"
  tail -20 "$out/headless.log"
  exit 1
fi
/usr/bin/python3 "$here/map_shot_check.py" "$out/shot.ppm" "$here/../../data/maps/shot/coast_mask.png" "$out/scene0000.bmp" "$out" \
  "$out/headless.bmp"
