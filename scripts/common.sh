# Shared by run.sh and test.sh: installs the Debian packages the project needs
# (only those missing) and builds a tree with CMake.

VIKTORIKS_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev libjpeg-dev libsodium-dev libgtest-dev libbenchmark-dev
  fonts-liberation fonts-urw-base35 fonts-dejavu-core
  xvfb openbox metacity xdotool wmctrl x11-utils imagemagick libsm-dev
  libxtst-dev
)

install_missing_packages() {
  local missing=() p
  for p in "${VIKTORIKS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree DIR [cmake options...]
build_tree() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
