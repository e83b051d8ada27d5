#!/bin/sh
# Reference distances and initial azimuths on WGS84 for the map measure tool's tests,
# from GeographicLib's GeodSolve (geographiclib-tools). Columns: lat1 lon1 lat2 lon2
# azimuth1 (deg) distance (m).
set -e
out=${1:-tests/data/maps/measure_ref.txt}
{
  echo "# lat1 lon1 lat2 lon2 azi1 s12 (GeodSolve -i -p 6, WGS84)"
  for pair in "0 10 0 100" "10 -20 40 30" "-33.9 18.4 51.5 -0.1"; do
    set -- $pair
    r=$(echo "$pair" | GeodSolve -i -p 6)
    set -- $pair $r
    echo "$1 $2 $3 $4 $5 $7"
  done
} > "$out"
