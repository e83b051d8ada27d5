#!/bin/bash
# Shared by the runs without a display (graph_headless.sh, styles_demo.sh): checks for the
# picture reader, takes a folder of this run's own under OUT_DIR for the pictures and logs (as
# the walks do: OUT_DIR/last names the latest), makes a scratch home with empty settings and
# leaves DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset. Sets `out` (the run's folder) and
# `work` (removed at exit).
#   headless_setup NAME DATA_DIR OUT_DIR
headless_setup() {
  /usr/bin/python3 -c "import PIL" 2>/dev/null || { echo "$1: python3-pil is missing (scripts/deps.sh installs it)"; exit 77; }
  type -P flock >/dev/null || { echo "$1: flock is missing (scripts/deps.sh installs it)"; exit 77; }
  local outdir=$3
  source "$(dirname "${BASH_SOURCE[0]}")/walk_lib.sh"
  own_run_folder "$outdir"
  out=$run_dir
  echo "$1: the pictures and logs of this run are in $out"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
  export XDG_RUNTIME_DIR=$work/run PYX_HOME=$2 FONTCONFIG_FILE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/fonts.conf
  export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# A saved graph picture: a PNG of a chart's size, not one flat colour, whose first series (red)
# is drawn, more of it than the legend's line (about 25 pixels). Says what is wrong and fails.
#   graph_png_ok NAME FILE
graph_png_ok() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
from PIL import Image
name, f = sys.argv[1], sys.argv[2]
try:
    img = Image.open(f)
    img.load()
except Exception as e:
    print("%s: %s is no picture: %s" % (name, f, e))
    sys.exit(1)
colours = img.convert("RGB").getcolors(1 << 20) or []
if img.format != "PNG" or img.size[0] < 200 or img.size[1] < 150 or len(colours) < 3:
    print("%s: %s is %s %s with %d colours" % (name, f, img.format, img.size, len(colours)))
    sys.exit(1)
red = sum(n for n, c in colours if c == (255, 0, 0))
if red < 100:
    print("%s: %s shows no red series (%d red pixels)" % (name, f, red))
    sys.exit(1)
PY
}
