#!/bin/bash
# The map without windows: `pyx --run` loads the shot scenario (see map_shot.sh) and resets the
# animation, on which the map saves its SoftVTR frame. No frame shows the map, so the frame is
# the scene drawn at the window layout's size (1000 x 500); it is checked as the screenshot is
# (map_shot_check.py: grid, facility, shorelines against the independent mask). Then the same
# recording into a folder that is not there: the reset is answered as failed, saying which map,
# which file and why; the recording is switched off, nothing is made and the run ends with 1.
#   map_headless.sh PYX DATA_DIR OUT_DIR
set -eu
pyx=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c "import PIL" 2>/dev/null || { echo "map headless: python3-pil is missing (scripts/deps.sh installs it)"; exit 77; }
# the logs and frames in a folder of this run's own (OUT_DIR/last), as the walks keep theirs
source "$here/../../shell/walk/walk_lib.sh"
own_run_folder "$3"
out=$run_dir
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run PYX_HOME=$data FONTCONFIG_FILE=$here/../../shell/walk/fonts.conf
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pyx" "$work/user" "$work/scen" && chmod 700 "$XDG_RUNTIME_DIR"
printf '[SOFTWARE\\QRV\\PYX\\4.0]\nPYXDB = %s\n' "$work/user" >"$XDG_CONFIG_HOME/pyx/registry.ini"
cp "$here/../../data/maps/shot/f1.f" "$work/user/"
failures=0

# 1. saved: the frame is the map as drawn, two resets two frames
sed "s#@SHOTDIR@#$work/scen#" "$here/../../data/maps/shot/Shot.sc" >"$work/user/Shot.sc"
printf 'LOAD / Scenario %s/user/Shot.sc\nANIMATE * RESET\nANIMATE * RESET\n' "$work" >"$work/saved.cmd"
if ! (cd "$work" && "$pyx" --run "$work/saved.cmd" >"$out/saved.log" 2>&1); then
  echo "map headless: the run that saves its frames failed"
  tail -30 "$out/saved.log"
  exit 1
fi
for f in scene0000.bmp scene0001.bmp; do
  [ -s "$work/scen/$f" ] || { echo "map headless: the frame $f was not saved"; tail -30 "$out/saved.log"; exit 1; }
done
cp "$work/scen/scene0000.bmp" "$out/"
/usr/bin/python3 "$here/map_shot_check.py" "$out/scene0000.bmp" "$here/../../data/maps/shot/coast_mask.png" - "$out" \
  || failures=1
cmp -s "$work/scen/scene0000.bmp" "$work/scen/scene0001.bmp" \
  || { echo "map headless: the second frame of the same time differs from the first"; failures=1; }

# 2. not saved: the folder is not there; the command that asked for the frame says so
rm -rf "$work/scen"
sed "s#@SHOTDIR@#$work/nowhere#" "$here/../../data/maps/shot/Shot.sc" >"$work/user/Shot.sc"
rc=0
(cd "$work" && "$pyx" --run "$work/saved.cmd" >"$out/failed.log" 2>&1) || rc=$?
if [ "$rc" != 1 ]; then
  echo "map headless: a frame that cannot be saved ended the run with $rc, not 1"
  failures=1
fi
# the first reset fails with its reason; the second finds the recording off and succeeds
for want in "3 commands, 1 failed" \
            "map 1: the frame $work/nowhere/scene0000.bmp could not be saved: No such file or directory" \
            "recording is switched off"; do
  grep -qF -- "$want" "$out/failed.log" || { echo "map headless: the failed run does not say \"$want\""; failures=1; }
done
n=$(grep -c "could not be saved: " "$out/failed.log" || true)
[ "$n" -le 3 ] || { echo "map headless: the failed frame was said $n times"; failures=1; }
[ ! -e "$work/nowhere" ] || { echo "map headless: the missing folder was made"; failures=1; }

# 3. the program without its Qt module beside it: the window-less run starts as ever, the
# frame is answered as failed, saying that the drawing device is not there and which file
mkdir -p "$work/alone" "$work/scen"
cp "$pyx" "$work/alone/pyx"
sed "s#@SHOTDIR@#$work/scen#" "$here/../../data/maps/shot/Shot.sc" >"$work/user/Shot.sc"
rc=0
(cd "$work" && "$work/alone/pyx" --run "$work/saved.cmd" >"$out/alone.log" 2>&1) || rc=$?
[ "$rc" = 1 ] || { echo "map headless: the run without the Qt module ended with $rc, not 1"; failures=1; }
for want in "Pyx 4.0 started" "3 commands, 1 failed" \
            "The drawing device is not there: cannot load $work/alone/pyx_qt.so: cannot open shared object file"; do
  grep -qF -- "$want" "$out/alone.log" || { echo "map headless: the run without the Qt module does not say \"$want\""; failures=1; }
done
[ ! -e "$work/scen/scene0000.bmp" ] || { echo "map headless: a frame was saved without a drawing device"; failures=1; }
# with windows asked for, it says why it cannot open them, and ends with 1
rc=0
DISPLAY=:0 "$work/alone/pyx" >"$out/alone_windows.log" 2>&1 </dev/null || rc=$?
[ "$rc" = 1 ] && grep -qF "pyx: cannot open the windows: cannot load $work/alone/pyx_qt.so" "$out/alone_windows.log" \
  || { echo "map headless: the windowed run without the Qt module ended with $rc: $(cat "$out/alone_windows.log")"; failures=1; }

[ "$failures" = 0 ] || tail -30 "$out/failed.log"
exit $failures
