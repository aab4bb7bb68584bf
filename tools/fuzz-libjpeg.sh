#!/usr/bin/env bash
# Builds, for the fuzz targets only, the libjpeg-turbo release the player links
# (Debian's source package of the installed libjpeg62-turbo) with the fuzzer's
# coverage and the sanitizers, into build-fuzz/libjpeg-turbo/install. The source
# comes through a private apt configuration inside build-fuzz/ (tools/source-packages.sh),
# so the machine's configuration is left as it is. Built once: a second run with the same
# version and flags does nothing.   Usage: tools/fuzz-libjpeg.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/source-packages.sh
root=$PWD/build-fuzz/libjpeg-turbo
version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo)
upstream=${version#*:}
upstream=${upstream%-*}
ignorelist=$PWD/tests/fuzz/pixel_loops.ignorelist
flags="-O2 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fsanitize-coverage-ignorelist=$ignorelist"
key="$version simd $(clang --version | head -n 1) $flags $(sha256sum "$ignorelist" | cut -d' ' -f1)"
stamp=$root/install/built-from
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then exit 0; fi

apt=$root/apt
src=$root/src/libjpeg-turbo-$upstream
fetched=$root/src/fetched-$upstream
if [ ! -f "$fetched" ] || [ "$(cat "$fetched")" != "$version" ]; then
  echo "fuzz: fetching the source of libjpeg-turbo $version (once)"
  rm -rf "$apt" "$root/src"
  mkdir -p "$root/src"
  prepare_source_apt "$apt"
  fetch_source_package fuzz "$apt" "$root/src" libjpeg-turbo "$version"
  echo "$version" >"$fetched"
fi

echo "fuzz: building libjpeg-turbo $version with coverage and sanitizers (once)"
rm -rf "$root/build" "$root/install"
# Static, with the SIMD code as Debian builds it, so the fuzzed decoder takes the
# player's paths; the SIMD pixel loops are assembly, which the sanitizers do not see.
cmake -S "$src" -B "$root/build" -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_INSTALL_PREFIX="$root/install" -DCMAKE_INSTALL_LIBDIR=lib \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DWITH_JPEG8=OFF \
  >"$root/cmake.log" 2>&1 || { cat "$root/cmake.log"; exit 1; }
cmake --build "$root/build" -j"$(nproc)" --target jpeg-static >"$root/build.log" 2>&1 ||
  { tail -n 40 "$root/build.log"; exit 1; }
mkdir -p "$root/install/lib" "$root/install/include"
cp "$root/build/libjpeg.a" "$root/install/lib/"
cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$root/build/jconfig.h" "$root/install/include/"
echo "$key" >"$stamp"
