#!/usr/bin/env bash
# Installs the Debian packages the player, its tests and its benchmarks need,
# skipping the ones already present. Usage: tools/install-deps.sh [run|test]
set -euo pipefail

run_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins      # Qt 6 Widgets and its X11 platform plugin
  libjpeg62-turbo-dev               # libjpeg API of libjpeg-turbo: decoding frames
  fonts-dejavu-core                 # a legible sans-serif for the window's texts
)
test_packages=(
  libgtest-dev libgmock-dev         # unit and window tests
  libbenchmark-dev libx11-dev dbus-daemon  # benchmarks: start-up is timed on the X server
  xvfb xdotool x11-utils imagemagick  # smoke test in a real X server with a screenshot
  clang libclang-rt-14-dev          # libFuzzer targets
  dpkg-dev nasm                     # the fuzz targets' libjpeg-turbo: unpacking its source, its SIMD code
)

wanted=("${run_packages[@]}")
if [ "${1:-test}" = test ]; then wanted+=("${test_packages[@]}"); fi

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
