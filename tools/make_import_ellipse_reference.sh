#!/bin/sh
# The ends of the axes of the ellipse area targets the Import Data tests make: from the
# centre, the point at the bearing and semi-major distance and the one at bearing + 90 degrees
# and semi-minor distance, on WGS84 by GeographicLib's GeodSolve. Run once; the table is
# checked in as tests/data/import/ellipse_axes.txt:
#   centre lat, centre lon, semi-major km, semi-minor km, bearing deg, lat1 lon1 (major end), lat2 lon2 (minor end)
set -e
out="$(dirname "$0")/../tests/data/import/ellipse_axes.txt"
: > "$out"
while read -r lat lon a b brg; do
  major=$(echo "$lat $lon $brg $a" | awk '{print $1, $2, $3, $4 * 1000}' | GeodSolve -p 12 | awk '{print $1, $2}')
  minor=$(echo "$lat $lon $brg $b" | awk '{print $1, $2, $3 + 90, $4 * 1000}' | GeodSolve -p 12 | awk '{print $1, $2}')
  echo "$lat $lon $a $b $brg $major $minor" >> "$out"
done <<ROWS
40 -75 100 50 30
-33.5 151 250 120 0
60 10 20 20 135
ROWS
