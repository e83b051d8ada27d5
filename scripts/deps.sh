# Sourced by the other scripts: installs the Debian packages the build needs
# when any is missing. Every dependency of the project is listed here.
PYX_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev
  ghostscript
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
}

pyx_jobs() {
  if [ -n "${PYX_JOBS:-}" ]; then echo "$PYX_JOBS"; return; fi
  nproc 2>/dev/null || echo 2
}

pyx_generator() {
  if command -v ninja >/dev/null 2>&1; then echo "-GNinja"; fi
}
