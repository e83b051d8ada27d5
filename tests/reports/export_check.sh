#!/bin/bash
# The delimited and text outputs written by the C++ test into a folder of this run's own, then
# read back by read_exports.py; the folder is removed after a pass and kept, its path said,
# after a failure, so that two runs of the suite on one build tree never share it.
#   export_check.sh TEST_PROGRAM PYTHON READER
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/pyx-exports.XXXXXX") || { echo "export check: no folder in ${TMPDIR:-/tmp}"; exit 1; }
PYX_RPT_EXPORT_DIR=$dir "$1" --gtest_filter=Output.FilesForTheIndependentReader && "$2" "$3" "$dir"
rc=$?
if [ "$rc" = 0 ]; then rm -rf "$dir"; else echo "export check: the outputs of the failed run are kept in $dir"; fi
exit "$rc"
