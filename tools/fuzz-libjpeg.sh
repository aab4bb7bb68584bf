#!/usr/bin/env bash
# Builds, for the fuzz targets only, the libjpeg-turbo release the player links
# (Debian's source package of the installed libjpeg62-turbo) with the fuzzer's
# coverage and the sanitizers, into build-fuzz/libjpeg-turbo/install. The source
# comes through a private apt configuration inside build-fuzz/: a deb-src entry for
# each suite the machine's own apt sources use, its own lists and cache, so the
# machine's configuration is left as it is. Built once: a second run with the same
# version and flags does nothing.   Usage: tools/fuzz-libjpeg.sh
set -euo pipefail
cd "$(dirname "$0")/.."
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
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$root/src"
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' | sort -u |
    while read -r uri suite component; do echo "deb-src $uri $suite $component"; done >"$apt/sources.list"
  # A machine whose package lists were cleaned knows no suites: take the release's own.
  if [ ! -s "$apt/sources.list" ]; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'deb-src http://deb.debian.org/debian %s main\n' "$codename" "$codename-updates" >"$apt/sources.list"
    echo "deb-src http://security.debian.org/debian-security $codename-security main" >>"$apt/sources.list"
  fi
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$apt/sources.list";
Dir::Etc::sourceparts "$apt/sources.list.d";
Dir::State::lists "$apt/lists";
Dir::Cache "$apt/cache";
Acquire::Languages "none";
APT::Sandbox::User "$(id -un)";
CONF
  export APT_CONFIG=$apt/apt.conf
  apt-get update -q >"$root/apt-update.log" 2>&1 || { cat "$root/apt-update.log"; exit 1; }
  if ! (cd "$root/src" && apt-get source -q "libjpeg-turbo=$version" >"$root/apt-source.log" 2>&1); then
    # A mirror that has moved on to a newer revision no longer has the installed one's
    # source: the suite's own is the nearest there is, and far better than no fuzzing.
    echo "fuzz: no source of libjpeg-turbo $version on the mirror; taking the suite's current one"
    (cd "$root/src" && apt-get source -q libjpeg-turbo >>"$root/apt-source.log" 2>&1) ||
      { cat "$root/apt-source.log"; exit 1; }
    found=$(ls -d "$root"/src/libjpeg-turbo-*/ 2>/dev/null | head -n 1)
    [ -n "$found" ] && [ ! -d "$src" ] && ln -sfn "$found" "$src"
  fi
  [ -f "$src/CMakeLists.txt" ] || { echo "fuzz: no libjpeg-turbo source in $root/src"; exit 1; }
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
