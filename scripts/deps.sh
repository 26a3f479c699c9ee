# Installs the Debian packages the game needs to build, run and test, when missing.
# Sourced by play.sh and test.sh.
LUMORA_PACKAGES="cmake g++ make pkg-config
  libsdl2-dev libx11-dev libsdl2-image-dev libsdl2-mixer-dev libepoxy-dev libassimp-dev libtinyxml2-dev
  libfreetype-dev fonts-dejavu-core fluidsynth libfluidsynth-dev timgm6mb-soundfont
  libgtest-dev libgmock-dev libbenchmark-dev"
LUMORA_TEST_PACKAGES="xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick sox python3 openbox procps
  dpkg-dev lintian desktop-file-utils appstream debhelper devscripts"
# The fuzz targets (fuzz/run.sh): clang with libFuzzer and the sanitizer runtimes.
LUMORA_FUZZ_PACKAGES="clang libclang-rt-14-dev"
# What bench/game_run/run.sh uses besides the test packages (frames counted by a perf uprobe).
LUMORA_BENCH_PACKAGES="linux-perf util-linux strace"

lumora_install_packages() {
  local missing=()
  for p in $*; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
