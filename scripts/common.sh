# Shared by the scripts here: installs what is missing, configures and
# builds, gives a command an X display.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the program and the tests need.
PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libgl-dev libegl-dev libegl1 libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libgtest-dev libbenchmark-dev libx11-dev libxrandr-dev libxcomposite-dev nlohmann-json3-dev
  xvfb xdotool x11-utils
  xserver-xorg-core xserver-xorg-video-dummy openbox
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

# configure DIR [cmake options...]: a Release build folder with the options
# given, so a setting another script left in DIR's cache does not carry
# over (each caller names every option it depends on).
configure() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# build DIR [cmake options...]: configures DIR as above, then builds all of it.
build() {
  configure "$@"
  cmake --build "$1" -j "$(jobs)"
}

# Runs "$@" with an X display: the current one, else a private Xvfb of a
# laptop-sized screen (the heads-up line sits at rows 740..767). Xvfb picks
# a free display number itself (-displayfd) and writes it once it takes
# connections, so scripts running side by side never share a server; it
# does not reset when its last client leaves (-noreset), which would refuse
# the next test's connection for a moment.
with_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$@"
    return
  fi
  local ready
  ready=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 100); do
    grep -q . "$ready" && break
    sleep 0.1
  done
  local number
  number=$(head -n 1 "$ready")
  rm -f "$ready"
  if [ -z "$number" ]; then
    echo "with_display: Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null
    return 1
  fi
  local status=0
  DISPLAY=":${number}" "$@" || status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  return $status
}
