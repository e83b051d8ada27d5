#!/bin/bash
# Runs a command on a virtual X display of its own (Qt on xcb) and answers its exit status.
# The server picks a free display itself and writes its number when it is ready, so runs
# side by side never race for one number; only local connections are taken.
#   on_xvfb.sh COMMAND [ARG...]    (XVFB_SCREEN: the screen, 1024x768x24 by default)
# Without Xvfb it says so and answers 77, which a test may declare as its skip code.
set -u
command -v Xvfb >/dev/null || { echo "on_xvfb: skipped: Xvfb is missing (scripts/deps.sh installs it)"; exit 77; }
xwork=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -dpi 96 -nolisten tcp 3>"$xwork/display" 2>"$xwork/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$xwork"' EXIT
# up to 60 s, times the suite's factor for a slow machine (see walk_lib.sh)
tries=$(awk -v f="${PYX_TEST_SLOWDOWN:-1}" 'BEGIN { printf "%d", 600 * f }')
for _ in $(seq "$tries"); do
  grep -q '^[0-9]' "$xwork/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || { echo "on_xvfb: Xvfb did not start:"; cat "$xwork/xvfb.log"; exit 1; }
  sleep 0.1
done
grep -q '^[0-9]' "$xwork/display" || { echo "on_xvfb: Xvfb gave no display in $((tries / 10)) s"; cat "$xwork/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n1 "$xwork/display") QT_QPA_PLATFORM=xcb
"$@"
