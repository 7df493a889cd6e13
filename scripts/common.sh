# Shared set-up for scripts/test, scripts/play and .ci/run. Source it; it runs nothing by itself.
#
# Rules of use:
# - sw_require_packages [pkg...]   checks the Debian packages the build needs (SW_PACKAGES unless
#   packages are named) and installs the missing ones when run as root; otherwise prints the one
#   command to run and exits 1.
# - sw_configure_build DIR [cmake args...]   configures DIR (relative to the project root unless
#   absolute) as RelWithDebInfo and builds it on every core (only the target SW_BUILD_TARGET when
#   that is set).
# Every path is taken from this file's own location, so the scripts work from any directory.

SW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Exactly the stack the project is built on; nothing is downloaded at build time. The tunes are
# MIDI: SDL2_mixer plays them through FluidSynth with the General MIDI soundfont timgm6mb.
SW_PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-mixer-dev libfluidsynth3 timgm6mb-soundfont
  libgl1-mesa-dri libgl-dev libegl-dev
  libimgui-dev libbullet-dev libsqlite3-dev libstb-dev
  libhowardhinnant-date-dev nlohmann-json3-dev libutfcpp-dev
  fonts-dejavu-core xvfb xauth tzdata
  glslang-tools
)

sw_nproc() {
  nproc 2>/dev/null || echo 2
}

sw_require_packages() {
  local wanted=("$@")
  if [ "${#wanted[@]}" -eq 0 ]; then
    wanted=("${SW_PACKAGES[@]}")
  fi
  local missing=() pkg status
  for pkg in "${wanted[@]}"; do
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    if [ "$status" != "install ok installed" ]; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    apt-get update || return 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" || return 1
  else
    echo "sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

sw_configure_build() {
  local dir="$1"
  shift
  case "$dir" in
    /*) ;;
    *) dir="$SW_ROOT/$dir" ;;
  esac
  local gen=()
  # A build directory keeps the generator it was first configured with; asking for another fails.
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    if command -v ninja >/dev/null 2>&1; then
      gen=(-G Ninja)
    else
      gen=(-G "Unix Makefiles")
    fi
  fi
  cmake -S "$SW_ROOT" -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
  cmake --build "$dir" -j"$(sw_nproc)" ${SW_BUILD_TARGET:+--target "$SW_BUILD_TARGET"} || return 1
}
