#!/bin/bash
# The animation as a user sees it in the windowed program, on a virtual X display large
# enough for a 1920 x 1080 map window: the set-up of user_walk.sh with a screen of that size,
# then anim_walk_inner.sh.
#   anim_walk.sh PYX CHECKER DATA_DIR OUT_DIR
set -eu
export WALK_DIR=$(cd "$(dirname "$0")" && pwd)
source "$WALK_DIR/walk_lib.sh"
walk_setup "anim walk" "$1" "$2" "$3" "$4"
cp "$3"/PyxData/Scenarios/Default/* "$WALK_USER"/
export XVFB_SCREEN=2400x1500x24
bash "$WALK_DIR/on_xvfb.sh" bash "$WALK_DIR/anim_walk_inner.sh"
