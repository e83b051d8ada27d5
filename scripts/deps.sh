# Sourced by the other scripts: installs the Debian packages a script needs when any is
# missing, and holds the helpers the scripts share. Every dependency of the project is
# listed here, in the group of what needs it:
#   pyx_install_deps [run]      building and running pyx (scripts/run, scripts/fuzz)
#   pyx_install_deps test       that, the tests and the benchmarks (scripts/test, whose
#                               optimised pass builds the benchmarks)
#   pyx_install_deps tidy       that, clang-tidy and clang-format (scripts/tidy and
#                               scripts/format; scripts/test checks every source's layout
#                               and tidies the files the last commit changed)
#   pyx_install_deps bench      building and running pyx and the benchmarks with their peers
#   pyx_install_deps tools      building and running pyx and the scripts of tools/ that make
#                               the checked-in references and fixtures (tools/README.md)
# Each call then makes the data set-up makes (below), which the set-up list serves.

# Building pyx.
PYX_BUILD_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev
  qt6-base-dev  # the drawing device on QPainter and the windowed shell
  libtiff-dev libgeotiff-dev  # GeoTIFF input of the texture converter
  libopenmpi-dev openmpi-bin  # a study spread over processes and machines (pyx_mpi.so, mpirun)
)

# The data made at set-up, not checked in (pyx_make_* below): every script makes it.
PYX_SETUP_PACKAGES=(
  python3
  casacore-data-jpl-de405 python3-casacore  # the planetary ephemeris and the VORL pack, from DE405
  python3-numpy  # packing the propagator's solar-lunar ephemeris, the map lines
  gmt-gshhg-low gmt-gshhg-high gmt-gshhg-full gmt-dcw  # the sources of the map lines made at set-up (coasts, lakes, rivers, borders)
  python3-netcdf4  # reads those binned files (tools/make_map_lines.py)
  python3-astropy  # carries the IERS C04 series that EOP.dat is made from at set-up
)

# The test programs and what the tests run beside them.
PYX_TEST_PACKAGES=(
  mold  # links the large test programs several times faster than the default linker
  libgtest-dev libgmock-dev googletest
  ghostscript  # the print file tests count the pages written
  shapelib gdal-bin  # independent readers of the shapefiles, images and terrain we write (shpdump, ogrinfo, gdalinfo ...)
  socat netcat-openbsd  # the remote command tests pipe a transcript through both
  xvfb xauth  # running the windows on a machine without a display
  locales  # the decimal-comma locale test makes de_DE with localedef
  xdotool x11-apps x11-utils iproute2  # the user walk of the windowed program: keys typed, screens taken (xwd),
                                      # window sizes read (xwininfo), a free port found and pyx seen
                                      # listening on it (ss); the DIS tests' private network (ip)
  util-linux  # the walks' run folders are held with flock while a walk uses them; unshare
  tshark  # reads what the DIS user test sends (tests/addons/dis/dis_user.py)
  python3-pil netpbm libtiff-tools poppler-utils  # the image file tests: fixtures and independent readers of what we write
)

# The benchmarks and their peers (bench/peers, and the peers of tools/bench_*).
PYX_BENCH_PACKAGES=(
  libbenchmark-dev
  libgeographiclib-dev  # the peer of the geodesy benchmarks
  liberfa-dev  # the peer of the date conversions
  libshp-dev  # the peer of the shapefile reader
  libgdal-dev gdal-bin  # the peer of the terrain readers; gdal_translate times the frame decode (tools/time_rpf_gdal.sh)
  libproj-dev  # the peer of the map projections
  python3-numpy python3-scipy  # the link budget, antenna and orbit-determination peers (bench/peers)
  python3-erfa  # the orbit-determination peer's Earth (tools/od/od_sim.py)
  python3-sgp4  # the SGP4 peer (bench/peers/sgp4_python.py)
  time  # /usr/bin/time, the whole-process figures of bench/bench_coverage_scale.cpp
  nodejs  # runs the SGP4 peer satellite.js and the DIS peer open-dis, which scripts/bench installs with npm
  python3-skyfield  # the access and chain peers (tools/bench_access_peer.py, tools/bench_chains_peer.py)
  python3-matplotlib  # the peer of the graph pictures (tools/bench_ui_chart_peer.py)
)

# The scripts of tools/ that make the checked-in reference tables and fixtures (run by
# hand, once; the tests read what they wrote and never need these).
PYX_TOOLS_PACKAGES=(
  geographiclib-tools libgeographiclib-dev  # projection and area-target ellipse references (GeodSolve, CartConvert; at_reference.cpp)
  python3-erfa
  python3-sgp4  # the verification set and the element-set references
  python3-scipy  # density tables and reference integrals
  python3-mpmath  # the inclination-function reference
  python3-pyproj  # route, projection and ephemeris-file reference tables
  python3-skyfield  # pass, eclipse and access reference tables
  python3-pil  # the pictures the data folder ships and the image fixtures
  shapelib gdal-bin  # the shapefile, image and terrain fixtures
  stress-ng  # every core kept busy while the suite is proved under load
  xplanet casacore-data-observatories tzdata  # the public sources of the sample catalogue databases
  tshark nodejs  # decodes the DIS reference images; open-dis encodes them (tools/make_dis_reference.py)
  python3-gdal  # the GeoTIFF fixtures and their independent reading (tools/make_geotiff_fixtures.py)
  python3-shapely  # the reference masks of filled map areas and the custom regions' membership
  gmt  # the independent decode of the coastline sample (tools/make_map_lines_reference.sh) and the screenshot test's shoreline mask (tools/make_map_shot_mask.py)
)

# scripts/tidy and scripts/format: the checks of .clang-tidy and the layout of .clang-format
# (Debian 12's clang-tidy and clang-format are version 14).
PYX_TIDY_PACKAGES=(clang-tidy clang-format)

# Only scripts/fuzz needs these: clang with its fuzzer and sanitizer runtimes, and the
# symbolizer that turns the fuzzer's stacks into file names and lines.
PYX_FUZZ_PACKAGES=(clang libclang-rt-dev llvm)

# Seconds to wait for another apt-get (on a freshly booted machine the daily upgrade holds
# the package lock for minutes) before giving up.
PYX_APT_LOCK_WAIT=${PYX_APT_LOCK_WAIT:-900}

# The packages of the named groups (none: run), each once, in the order of the lists.
pyx_packages() {
  local -a groups=("$@") names=()
  [ ${#groups[@]} -gt 0 ] || groups=(run)
  local g
  for g in "${groups[@]}"; do
    case "$g" in
      run) names+=("${PYX_BUILD_PACKAGES[@]}" "${PYX_SETUP_PACKAGES[@]}") ;;
      test|tidy) names+=("${PYX_BUILD_PACKAGES[@]}" "${PYX_SETUP_PACKAGES[@]}" "${PYX_TEST_PACKAGES[@]}"
                    "${PYX_BENCH_PACKAGES[@]}" "${PYX_TIDY_PACKAGES[@]}") ;;
      bench) names+=("${PYX_BUILD_PACKAGES[@]}" "${PYX_SETUP_PACKAGES[@]}" "${PYX_BENCH_PACKAGES[@]}") ;;
      tools) names+=("${PYX_BUILD_PACKAGES[@]}" "${PYX_SETUP_PACKAGES[@]}" "${PYX_TOOLS_PACKAGES[@]}") ;;
      fuzz) names+=("${PYX_FUZZ_PACKAGES[@]}") ;;
      *)
        echo "error: scripts/deps.sh has no package group \"$g\" (run, test, tidy, bench, tools, fuzz)" >&2
        return 2
        ;;
    esac
  done
  printf '%s\n' "${names[@]}" | awk '!seen[$0]++'
}

# pyx_install_deps [GROUP...]: installs what is missing of the groups' packages (none named:
# run), then makes the set-up data.
pyx_install_deps() {
  local list
  list=$(pyx_packages "$@") || return
  local -a wanted=()
  mapfile -t wanted <<<"$list"
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    pyx_apt_update $sudo || return
    $sudo apt-get -o DPkg::Lock::Timeout="$PYX_APT_LOCK_WAIT" install -y -q \
      --no-install-recommends "${missing[@]}" </dev/null || return
  fi
  pyx_make_ephemeris
  pyx_make_vorl_ephemeris
  pyx_make_solar_flux
  pyx_make_map_lines
  pyx_make_eop
}

# apt-get update that waits while another apt-get holds the lists' lock (which update does
# not wait for by itself) and tries once more after a failure of the archive or the network.
pyx_apt_update() {
  local sudo=${1:-}
  local log rc waited=0 retried=0
  log=$(mktemp)
  while :; do
    rc=0
    $sudo apt-get -o DPkg::Lock::Timeout="$PYX_APT_LOCK_WAIT" update -q </dev/null >"$log" 2>&1 || rc=$?
    if [ "$rc" -ne 0 ] && grep -q -e 'Could not get lock' -e 'Unable to lock' "$log" &&
      [ "$waited" -lt "$PYX_APT_LOCK_WAIT" ]; then
      if [ "$waited" -eq 0 ]; then
        echo "Waiting up to $PYX_APT_LOCK_WAIT s for another apt-get to let go of the package lock"
      fi
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    cat "$log"
    if [ "$rc" -ne 0 ] && [ "$retried" -eq 0 ] && ! grep -q -e 'Could not get lock' "$log"; then
      retried=1
      echo "apt-get update failed; trying once more in 10 seconds"
      sleep 10
      continue
    fi
    rm -f "$log"
    if [ "$rc" -ne 0 ]; then
      echo "error: apt-get update failed (status $rc)" >&2
    fi
    return "$rc"
  done
}

# The planetary ephemeris file is made from the packaged DE405 table, not checked in.
# Without it the ephemeris tests are skipped, which CI must not allow.
pyx_make_ephemeris() {
  local out="data/PyxData/Astro/PlanetEphem/lendian/plneph.403"
  [ "$(printf '\1\0' | od -An -tu2 | tr -d ' ')" = "1" ] || out="${out/lendian/bendian}"
  [ -s "$out" ] && return 0
  if [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 tools/make_plneph.py "$out" || true
  fi
  [ -s "$out" ] && return 0
  if [ "${CI:-}" = "true" ]; then
    echo "error: could not make $out from the DE405 table of casacore-data-jpl-de405" \
      "(read with python3-casacore)" >&2
    return 1
  fi
  echo "warning: could not make $out; pyx runs without the planetary ephemeris and" \
    "its tests are skipped" >&2
}

# The high-precision propagator's packed solar-lunar ephemeris (PARAMETERS.DAT and 24 block
# files) is packed from the same DE405 table, not checked in. Without it VORL runs and their
# tests are skipped, which CI must not allow.
pyx_make_vorl_ephemeris() {
  local dir="data/VORL"
  local sub="lendian"
  [ "$(printf '\1\0' | od -An -tu2 | tr -d ' ')" = "1" ] || sub="bendian"
  [ -s "$dir/PARAMETERS.DAT" ] && [ -s "$dir/$sub/eph24.dat" ] && return 0
  if [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 tools/make_vorl_ephem.py "$dir" || true
  fi
  [ -s "$dir/$sub/eph24.dat" ] && return 0
  if [ "${CI:-}" = "true" ]; then
    echo "error: could not pack $dir from the DE405 table of casacore-data-jpl-de405" \
      "(read with python3-casacore and python3-numpy)" >&2
    return 1
  fi
  echo "warning: could not pack $dir; VORL propagation and its tests are skipped" >&2
}

# The orbit lifetime's default solar flux file, made from the published monthly predictions
# that data/SolarFlux holds (standard library only), not checked in.
pyx_make_solar_flux() {
  local out="data/PyxData/CentralBodies/Earth/SolFlx0685.dat"
  local src="data/SolarFlux/msafe-2026-11-f10-prd.txt"
  [ -s "$out" ] && [ "$out" -nt "$src" ] && return 0
  if [ -x /usr/bin/python3 ] && [ -f tools/make_solar_flux.py ] && [ -f "$src" ]; then
    /usr/bin/python3 tools/make_solar_flux.py "$out" || true
  fi
  [ -s "$out" ] && return 0
  if [ "${CI:-}" = "true" ]; then
    echo "error: could not make $out from $src" >&2
    return 1
  fi
  echo "warning: could not make $out; the orbit lifetime's full theory then needs a" \
    "SOLARFLUXFILE" >&2
}

# The Earth's map lines (coasts, lakes, islands, rivers, borders at six resolutions and the
# panel file of the finest) are made from the binned files of gmt-gshhg and the state outlines
# of gmt-dcw (read with python3-netcdf4), not checked in. Without them the maps show no
# coastlines and the map line tests against GMT are skipped, which CI must not allow.
pyx_make_map_lines() {
  local dir="data/PyxData/CentralBodies/Earth/maps"
  local sub="lendian"
  [ "$(printf '\1\0' | od -An -tu2 | tr -d ' ')" = "1" ] || sub="bendian"
  local mark="$dir/binary/$sub/RWDB2_Provincial_Borders/shigh"
  [ -s "$dir/RWDB2Panels.txt" ] && [ -d "$mark" ] && [ "$mark" -nt tools/make_map_lines.py ] && return 0
  if [ -x /usr/bin/python3 ] && [ -d /usr/share/gmt-gshhg ]; then
    echo "Making the map lines in $dir (about a minute)"
    /usr/bin/python3 tools/make_map_lines.py "$dir" || true
  fi
  [ -s "$dir/RWDB2Panels.txt" ] && [ -d "$mark" ] && return 0
  if [ "${CI:-}" = "true" ]; then
    echo "error: could not make the map lines in $dir from gmt-gshhg and gmt-dcw" \
      "(read with python3-netcdf4)" >&2
    return 1
  fi
  echo "warning: could not make the map lines in $dir; maps show no coastlines and" \
    "their tests are skipped" >&2
}

# The Earth orientation file ships with the sources; set-up replaces it when a Debian package
# on the machine carries an IERS C04 series that reaches further (python3-astropy's, or a
# newer one), so that scenarios of later dates hold no guessed UT1 - UTC.
pyx_make_eop() {
  local out="data/PyxData/CentralBodies/Earth/EOP.dat"
  if [ -x /usr/bin/python3 ]; then
    /usr/bin/python3 tools/make_eop_dat.py --if-newer "$out" ||
      echo "warning: $out was not brought up to date from an IERS C04 series" >&2
  fi
  return 0
}

# ctest runs a suite per test, and a suite with a skipped test passes: the skipped tests and
# their reasons are in its log.
pyx_show_skips() {
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  awk '/^\[ RUN      \] /{name=$4}
       /: Skipped$/{getline why; if (why ~ /^\[  SKIPPED/) why = "(no reason given)";
                    printf "Skipped %s: %s\n", name, why}' "$log"
}

pyx_jobs() {
  if [ -n "${PYX_JOBS:-}" ]; then echo "$PYX_JOBS"; return; fi
  nproc 2>/dev/null || echo 2
}

pyx_generator() {
  if command -v ninja >/dev/null 2>&1; then echo "-GNinja"; fi
}

pyx_install_fuzz_deps() {
  pyx_install_deps fuzz
}
