# Sourced by the other scripts: installs the Debian packages the build needs
# when any is missing. Every dependency of the project is listed here.
PYX_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev
  ghostscript
  shapelib gdal-bin
  casacore-data-jpl-de405 python3-casacore
)

pyx_install_deps() {
  local missing=()
  local p
  for p in "${PYX_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q </dev/null
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
  fi
  pyx_make_ephemeris
}

# The planetary ephemeris file is made from the packaged DE405 table, not checked in.
pyx_make_ephemeris() {
  local out="data/PyxData/Astro/PlanetEphem/lendian/plneph.403"
  [ "$(printf '\1\0' | od -An -tu2 | tr -d ' ')" = "1" ] || out="${out/lendian/bendian}"
  if [ ! -s "$out" ] && [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 tools/make_plneph.py "$out" || echo "warning: could not make $out"
  fi
}

pyx_jobs() {
  if [ -n "${PYX_JOBS:-}" ]; then echo "$PYX_JOBS"; return; fi
  nproc 2>/dev/null || echo 2
}

pyx_generator() {
  if command -v ninja >/dev/null 2>&1; then echo "-GNinja"; fi
}

# Only scripts/fuzz needs these: clang with its fuzzer and sanitizer runtimes, and the
# symbolizer that turns the fuzzer's stacks into file names and lines.
PYX_FUZZ_PACKAGES=(clang libclang-rt-dev llvm)

pyx_install_fuzz_deps() {
  # the installer reads PYX_PACKAGES, here the fuzzing list
  local -a PYX_PACKAGES=("${PYX_FUZZ_PACKAGES[@]}")
  pyx_install_deps
}
