#!/bin/bash
# An object's own icon and an area target's boundary tried as a new user tries them, on a
# virtual X display: the user's copy of the bundled default scenario, whose Canberra file
# names an icon picture, shows that picture in Canberra's browser row; a new area target
# from the class bar gets four points typed on its Boundary page with "Insert Point" (the
# list then shows four rows, the last one highlighted), OK and Ctrl+S write its file with a
# closed polygon of five points.
#   area_icon_walk.sh PYX CHECKER DATA_DIR OUT_DIR AREA_CHECKER   (exits 77, skipped, without Xvfb)
set -eu
export WALK_DIR=$(cd "$(dirname "$0")" && pwd)
source "$WALK_DIR/walk_lib.sh"
walk_setup "area icon walk" "$1" "$2" "$3" "$4"
export WALK_AREA_CHECK=$5
cp "$3"/PyxData/Scenarios/Default/* "$WALK_USER"/
# the facility's own picture, named in its file's Ui block
QT_QPA_PLATFORM=offscreen "$WALK_AREA_CHECK" --make-icon "$WALK_USER/dish icon.bmp" 2>/dev/null
[ -s "$WALK_USER/dish icon.bmp" ] || { echo "area icon walk: no icon picture made"; exit 1; }
sed -i "s|^END Facility|BEGIN Extensions\n    BEGIN Ui\n\t\ticon\t\t$WALK_USER/dish icon.bmp\n    END Ui\nEND Extensions\n\nEND Facility|" \
  "$WALK_USER/Canberra.f"
grep -q "icon.*dish icon.bmp" "$WALK_USER/Canberra.f" || { echo "area icon walk: Canberra.f names no icon"; exit 1; }
export XVFB_SCREEN=1600x1200x24
bash "$WALK_DIR/on_xvfb.sh" bash "$WALK_DIR/area_icon_walk_inner.sh"
