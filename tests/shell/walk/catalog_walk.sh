#!/bin/bash
# The catalogue tools tried as a new user tries them, on a virtual X display: pyx starts on
# its sample databases with the bundled default scenario; Tools, Satellite Database, Common
# Name "*" ticked, Perform Search; the Query Open tool's rows are counted on its screenshot
# and "Deselect All" is greyed before a selection; two rows selected and applied make two
# satellites, which the browser and the command connection (ALLINSTANCENAMES, POSITION) show
# with their ephemeris.
#   catalog_walk.sh PYX CHECKER DATA_DIR OUT_DIR     (exits 77, skipped, without Xvfb)
set -eu
export WALK_DIR=$(cd "$(dirname "$0")" && pwd)
source "$WALK_DIR/walk_lib.sh"
walk_setup "catalog walk" "$@"
export XVFB_SCREEN=1600x1200x24
bash "$WALK_DIR/on_xvfb.sh" bash "$WALK_DIR/catalog_walk_inner.sh"
