#!/bin/sh
# GDAL's time to decode the CIB test frame into RGB (the peer of BM_RpfFrameDecode in
# bench/bench_render.cpp): the median of 9 runs of gdal_translate into memory-backed
# storage, in milliseconds, and the time of a run that opens the frame only (process
# start and driver registration), to be taken off.
frame="$(dirname "$0")/../tests/data/maps/rpf/cib.ntf"
out=/dev/shm/pyx_rpf_gdal.$$
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
run() {
  for i in 1 2 3 4 5 6 7 8 9; do
    s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N)
    echo $(( (e - s) / 1000000 ))
  done | median
}
full=$(run gdal_translate -q -of ENVI -expand rgb "$frame" "$out")
open=$(run gdalinfo "$frame")
rm -f "$out" "$out.hdr" "$out.aux.xml"
echo "gdal_translate decode: $full ms (gdalinfo, open only: $open ms; decode about $((full - open)) ms)"
