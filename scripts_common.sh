# Shared set-up of run.sh and test.sh: packages, configure, build, demo data.
# Sourced, not run.

RARA_PACKAGES="clang-format cmake g++ make libgtest-dev libbenchmark-dev libsdl2-dev libfltk1.3-dev \
libfreetype-dev fonts-dejavu-core espeak-ng xvfb pkg-config libavformat-dev libavcodec-dev \
libswscale-dev libswresample-dev xdotool clang libclang-rt-14-dev"

rara_install_packages() {
  local missing=()
  for p in $RARA_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# rara_build BUILD_DIR [cmake options...]
rara_build() {
  local dir="$1"; shift
  cmake -S "$RARA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "${RARA_JOBS:-$(nproc)}"
}
