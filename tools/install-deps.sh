#!/usr/bin/env bash
# Installs the Debian packages the player, its tests and its benchmarks need,
# skipping the ones already present. Usage: tools/install-deps.sh [run|test|bench|windows]
# (run: what building, installing and packaging the player need; test: that and the
# tests' own; bench: that and the peers the benchmarks measure beside the player).
set -euo pipefail

run_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins      # Qt 6 Widgets and its X11 platform plugin
  libjpeg62-turbo-dev               # libjpeg API of libjpeg-turbo: decoding frames
  fonts-dejavu-core                 # the window texts' family, with a real bold face
  fonts-liberation                  # a narrow sans-serif: the time-sync window's clock
  fonts-wqy-microhei                # Chinese characters in texts, file and folder names
  qt6-translations-l10n             # Qt's own words (OK, Cancel, Yes, the file dialog) in Chinese
  xvfb                              # the build's screenshot of the window, for the metainfo
  dpkg-dev file                     # the Debian package (cpack -G DEB) and its library dependencies;
                                    # dpkg-dev also unpacks the fuzz targets' libjpeg-turbo source
  libssl-dev                        # libcrypto's SHA-256: the exported video's checksums
  libsystemd-dev                    # sd-bus: a card the user may not read, opened read-only by udisks2
)
test_packages=(
  libgtest-dev libgmock-dev         # unit and window tests
  libbenchmark-dev libx11-dev dbus-daemon  # benchmarks: start-up is timed on the X server
  libxtst-dev libxdamage-dev        # benchmarks: playback driven and watched on the X server
  xdotool x11-utils imagemagick     # smoke test in a real X server (xvfb) with a screenshot
  clang libclang-rt-14-dev          # libFuzzer targets
  desktop-file-utils appstream      # install test: the desktop entry and metainfo validated
  shared-mime-info xdg-utils xdg-user-dirs  # install test: the recording type in a scratch database,
  libfile-mimeinfo-perl libglib2.0-bin      # read as a plain desktop and as GNOME read it
  lintian                           # package test: the package as a Debian packager reviews it
  debootstrap                       # minimal-root test: a fresh Debian 12 with the package's Depends
  nasm                              # the fuzz targets' libjpeg-turbo: its SIMD code
  libfuse3-dev fuse3                # tests: a pass-through mount whose reads stall, as a failing card's do
  ffmpeg                            # export tests: ffprobe and framehash check the video
  mediainfo                         # export tests: the frame count and rate a receiver's tool reads
  dosfstools mtools exfatprogs      # recovery tests: real FAT and exFAT card images, made without mounting
  python3-dbus python3-gi           # recovery tests: a stand-in udisks2 on a private system bus
  poppler-utils                     # report tests: pdfinfo, pdffonts, pdftotext and pdftoppm read the report
  tesseract-ocr                     # export tests: the annotated copy's band read back by OCR
)

bench_packages=(
  mpv                               # benchmarks: a video player's frames a second and seeks, as a peer
  libjpeg-turbo-progs               # benchmarks: tjbench, libjpeg-turbo's own decode speed, as a peer
  testdisk                          # recovery benchmark: PhotoRec, the general-purpose carver, its count of pictures
  time                              # recovery benchmark: GNU time, the peak memory of a program it starts
)

windows_packages=(
  g++-mingw-w64-x86-64-posix        # the Windows cross compiler, posix thread model (std::thread)
  binutils-mingw-w64-x86-64         # objdump of the Windows binaries: the DLLs the zip needs
  ninja-build nasm                  # the cross-built Qt and libjpeg-turbo
  dpkg-dev                          # unpacks the source packages of Qt, libjpeg-turbo and GoogleTest
  wine64                            # runs the Windows tests
  xvfb xdotool x11-utils            # the Windows program's smoke test in a real X server
  xclip                             # the smoke test pastes names xdotool cannot type into Wine
  zip                               # packs the Windows zip
  icoutils                          # the Windows program's icon, from the PNG icons
  nsis                              # the Windows installer
  locales                           # Chinese and German locales for the tests under Wine
  ffmpeg                            # the Windows smoke test checks the exported video's frames
  libbenchmark-dev                  # its version is the Google Benchmark cross-built for Windows
)

wanted=("${run_packages[@]}")
case "${1:-test}" in
  test) wanted+=("${test_packages[@]}") ;;
  bench) wanted+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  windows) wanted+=("${windows_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    cat >&2 <<EOT
These Debian packages are missing: ${missing[*]}
Installing them needs root, and you are not root and have no sudo. Either:
  - run the same command again as root, for example  su -c ./run.sh  or  su -c ./test.sh
    (su asks for root's password), or
  - have an administrator run, as root:
      apt-get update && apt-get install --no-install-recommends ${missing[*]}
    and then run your command again as yourself.
EOT
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
