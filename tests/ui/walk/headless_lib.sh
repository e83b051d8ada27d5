#!/bin/bash
# Shared by the runs without a display (graph_headless.sh, styles_demo.sh): checks for the
# picture reader, empties OUT_DIR of its pictures, makes a scratch home with empty settings and
# leaves DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset. Sets `work` (removed at exit).
#   headless_setup NAME DATA_DIR OUT_DIR
headless_setup() {
  /usr/bin/python3 -c "import PIL" 2>/dev/null || { echo "$1: python3-pil is missing (scripts/deps.sh installs it)"; exit 77; }
  mkdir -p "$3"
  rm -f "$3"/*.png
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share XDG_CACHE_HOME=$work/cache
  export XDG_RUNTIME_DIR=$work/run PYX_HOME=$2 FONTCONFIG_FILE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/fonts.conf
  export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
