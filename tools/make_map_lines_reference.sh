#!/bin/sh
# Decodes a sample of GSHHG's binned shorelines, rivers and borders with GMT (package gmt),
# independently of tools/make_map_lines.py, for the map line test:
#     tools/make_map_lines_reference.sh > tests/data/maps/gmt_coast_sample.txt
# Each block "> <layer> <resolution> <file> <whole|part>" is followed by GMT's segments, a line
# ">" before each and "lon lat" per point; "whole" means the region is the file's 20-degree
# cell, so the file holds exactly these segments, "part" that it holds them among others.
set -e
# GMT leaves its history file in the working folder
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
sample() {  # layer res file whole|part gmt-options...
  layer=$1 res=$2 file=$3 kind=$4
  shift 4
  echo "> $layer $res $file $kind"
  # keep the wanted levels only (the lakes layer holds levels 2 and 4, not the islands' 3)
  gmt coast -M "$@" | awk -v skip="${SKIP_LEVEL:-none}" '
    /^>/ { lvl = $NF; keep = (lvl != skip); if (keep) print ">"; next }
    keep { printf "%.10f %.10f\n", $1, $2 }'
}
sample RWDB2_Coastlines vlow 28 whole -R0/20/50/70 -Dc -W -A0/1/1
SKIP_LEVEL=3 sample RWDB2_Lakes low 28 whole -R0/20/50/70 -Dl -W -A0/2/4
sample RWDB2_Rivers med 28 whole -R0/20/50/70 -Di -I1 -I2 -I3 -I4
sample RWDB2_International_Borders high 28 part -R12/14/50/52 -Dh -N1
sample RWDB2_Coastlines shigh 28 part -R10/11/54/55 -Df -W -A0/1/1
