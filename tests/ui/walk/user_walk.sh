#!/bin/bash
# The windowed program tried as a new user tries it, on a virtual X display: pyx starts with
# an empty user folder (the working-directory question answered with it), Ctrl+O opens the
# copy of the bundled default scenario typed in by its path, and the screen then shows the
# browser's icons and labels; a new satellite from the class bar makes closing ask "QUIT!
# Are You Sure?", and Cancel keeps the program.
#   user_walk.sh PYX CHECKER DATA_DIR OUT_DIR [INNER]
# INNER: another walk to run in the same set-up instead (a script beside this one, which
# sources walk_lib.sh). Without Xvfb the walk answers 77, the skip code of those tests that
# declare it.
set -eu
pyx=$1 check=$2 data=$3 out=$4 inner=${5:-user_walk_inner.sh}
here=$(cd "$(dirname "$0")" && pwd)
for t in xdotool xwd xwdtopnm; do
  command -v "$t" >/dev/null || { echo "user walk: $t is missing (scripts/deps.sh installs it)"; exit 1; }
done
if ! command -v Xvfb >/dev/null; then
  echo "${inner%.sh}: skipped, Xvfb is missing (scripts/deps.sh installs it)"
  exit 77
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run PYX_HOME=$data FONTCONFIG_FILE=$here/fonts.conf QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
user=$work/user
mkdir -p "$user"
cp "$data"/PyxData/Scenarios/Default/* "$user"/
# a screen that holds the property sheets at their tabs' size
export XVFB_SCREEN=1600x1200x24
export WALK_PYX=$pyx WALK_CHECK=$check WALK_OUT=$out WALK_USER=$user
bash "$here/on_xvfb.sh" bash "$here/$inner"
