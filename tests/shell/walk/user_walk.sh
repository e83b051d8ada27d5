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
inner=${5:-user_walk_inner.sh}
export WALK_DIR=$(cd "$(dirname "$0")" && pwd)
source "$WALK_DIR/walk_lib.sh"
name=${inner%.sh}
name=${name%_inner}
walk_setup "${name//_/ }" "$1" "$2" "$3" "$4"
cp "$3"/PyxData/Scenarios/Default/* "$WALK_USER"/
# a screen that holds the property sheets at their tabs' size
export XVFB_SCREEN=1600x1200x24
bash "$WALK_DIR/on_xvfb.sh" bash "$WALK_DIR/$inner"
