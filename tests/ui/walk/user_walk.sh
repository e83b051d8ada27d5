#!/bin/bash
# The windowed program tried as a new user tries it, on a virtual X display: pyx starts with
# an empty user folder (the working-directory question answered with it), Ctrl+O opens the
# copy of the bundled default scenario typed in by its path, and the screen then shows the
# browser's icons and labels; a new satellite from the class bar makes closing ask "QUIT!
# Are You Sure?", and Cancel keeps the program.
#   user_walk.sh PYX CHECKER DATA_DIR OUT_DIR
set -eu
export WALK_DIR=$(cd "$(dirname "$0")" && pwd)
source "$WALK_DIR/walk_lib.sh"
walk_setup "user walk" "$@"
cp "$3"/PyxData/Scenarios/Default/* "$WALK_USER"/
# a screen that holds the property sheets at their tabs' size
export XVFB_SCREEN=1600x1200x24
bash "$WALK_DIR/on_xvfb.sh" bash "$WALK_DIR/user_walk_inner.sh"
