#!/bin/bash
# The map without windows: `pyx --run` loads the shot scenario (see map_shot.sh) and resets the
# animation, on which the map would save its SoftVTR frame. A window-less map has no painted
# picture, so the reset is answered as failed, saying which file and why; the recording is
# switched off, nothing is written and the run ends with 1.
#   map_headless.sh PYX DATA_DIR OUT_DIR
set -eu
pyx=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
rm -f "$out"/*.bmp "$out"/*.png "$out"/*.log
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run PYX_HOME=$data FONTCONFIG_FILE=$here/../../ui/walk/fonts.conf
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pyx" "$work/user" "$work/scen" && chmod 700 "$XDG_RUNTIME_DIR"
printf '[SOFTWARE\\QRV\\PYX\\4.0]\nPYXDB = %s\n' "$work/user" >"$XDG_CONFIG_HOME/pyx/registry.ini"
cp "$here/../../data/maps/shot/f1.f" "$work/user/"
failures=0

sed "s#@SHOTDIR@#$work/scen#" "$here/../../data/maps/shot/Shot.sc" >"$work/user/Shot.sc"
printf 'LOAD / Scenario %s/user/Shot.sc\nANIMATE * RESET\nANIMATE * RESET\n' "$work" >"$work/saved.cmd"
rc=0
(cd "$work" && "$pyx" --run "$work/saved.cmd" >"$out/failed.log" 2>&1) || rc=$?
if [ "$rc" != 1 ]; then
  echo "map headless: a frame that cannot be saved ended the run with $rc, not 1"
  failures=1
fi
# the first reset fails with its reason; the second finds the recording off and succeeds
for want in "3 commands, 1 failed" \
            "map 1: the frame $work/scen/scene0000.bmp could not be saved: the window has no painted picture to save" \
            "recording is switched off"; do
  grep -qF -- "$want" "$out/failed.log" || { echo "map headless: the run does not say \"$want\""; failures=1; }
done
n=$(grep -c "could not be saved: the window" "$out/failed.log" || true)
[ "$n" -le 3 ] || { echo "map headless: the failed frame was said $n times"; failures=1; }
[ -z "$(ls -A "$work/scen")" ] || { echo "map headless: a frame file was left"; failures=1; }
[ "$failures" = 0 ] || tail -30 "$out/failed.log"
exit $failures
