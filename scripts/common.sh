# shellcheck shell=bash disable=SC2034 # the package lists are read through a name reference
# Shared by run.sh and test.sh: installs the Debian packages the project needs
# (only those missing) and builds a tree with CMake.

# What the program and its tools need to be built and to run: ./run.sh
# installs only these.
VIKTORIKS_RUN_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev libjpeg-dev libsodium-dev libx11-dev
  fonts-liberation fonts-urw-base35 fonts-dejavu-core
)

# What the tests and benchmarks need besides: ./test.sh installs these too.
VIKTORIKS_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev libjpeg-dev libsodium-dev libx11-dev libgtest-dev libbenchmark-dev
  fonts-liberation fonts-urw-base35 fonts-dejavu-core
  xvfb openbox metacity xdotool wmctrl x11-utils imagemagick libsm-dev
  clang-14 libclang-rt-14-dev
  dpkg-dev debhelper po-debconf lintian desktop-file-utils appstream man-db debootstrap
  clang-tidy clang-format shellcheck
  # our own window frame: xcb for the window properties; the window managers the frame is tried under
  libxcb1-dev marco xfwm4 icewm fluxbox dbus mate-settings-daemon-common mate-desktop-common
  libxtst-dev
  # the window managers of GNOME and KDE, and xrandr to change the screen's size
  mutter kwin-x11 dbus-x11 x11-xserver-utils
  # Wayland compositors with Xwayland, for the desktop-session test
  weston sway xwayland
  # the results viewer's CSV read back, its class report rendered
  python3 chromium
)

# install_missing_packages [LIST...]: the packages of the named lists (default:
# both) that are not installed yet.
install_missing_packages() {
  local missing=() p list
  [ $# -gt 0 ] || set -- VIKTORIKS_RUN_PACKAGES VIKTORIKS_PACKAGES
  for list in "$@"; do
    local -n packages=$list
    for p in "${packages[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    unset -n packages
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  # Another apt or dpkg run (an unattended upgrade, a second build) holds the
  # lock for a while: wait for it instead of failing.
  local wait=(-o DPkg::Lock::Timeout=900)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree DIR [cmake options...]: configures DIR when it is new or the
# options changed (the build itself reconfigures when a CMakeLists.txt
# changes), then builds what is out of date. VIKTORIKS_JOBS: parallel jobs.
build_tree() {
  local dir=$1; shift
  local options="$*"
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$dir/.viktoriks-options" 2>/dev/null)" != "$options" ]; then
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    printf '%s\n' "$options" >"$dir/.viktoriks-options"
  fi
  cmake --build "$dir" --parallel "${VIKTORIKS_JOBS:-$(nproc)}"
}
