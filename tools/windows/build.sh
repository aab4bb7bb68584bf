#!/usr/bin/env bash
# Builds the player for 64-bit Windows on this Debian machine and packs
# build-windows/vantrel-player-windows-x64.zip and the installer vantrel-player-setup.exe
# beside it. Installs what it needs; fetches the
# source packages of the installed Qt base, libjpeg-turbo and GoogleTest through a
# private apt configuration inside build-windows/ (the machine's own is left as it is);
# cross-builds them once into a cache outside the clone, reused while the source
# versions and the compiler stay the same; then builds the player, its tools and its
# unit tests, and packs the zip. Prints how long each stage took.
#   Usage: tools/windows/build.sh        (VANTREL_WINDOWS_CACHE overrides the cache folder)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
here=$repo/tools/windows
source "$here/common.sh"
source "$repo/tools/source-packages.sh"
tree=$repo/build-windows
qt_jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))

stage() {  # stage NAME COMMAND...: runs one stage and says how long it took
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "windows: $name took $((SECONDS - start)) s"
}

# Fetches the source of the Debian source package that built the installed binary
# package $1 into $tree/src/<source>-<upstream>, once per version, and sets $fetched_dir.
fetch_source() {
  local binary=$1 name version upstream apt=$tree/apt
  name=$(dpkg-query -W -f='${source:Package}' "$binary")
  version=$(dpkg-query -W -f='${source:Version}' "$binary")
  upstream=${version#*:}
  upstream=${upstream%-*}
  fetched_dir=$tree/src/$name-$upstream
  if [ -f "$tree/src/$name.fetched" ] && [ "$(cat "$tree/src/$name.fetched")" = "$version" ]; then return; fi
  [ -f "$apt/apt.conf" ] || prepare_source_apt "$apt" windows
  echo "windows: fetching the source of $name $version (once)"
  rm -rf "$fetched_dir"
  mkdir -p "$tree/src"
  fetch_source_package windows "$apt" "$tree/src" "$name" "$version"
  echo "$version" >"$tree/src/$name.fetched"
}

# True when the cached build $1 was made from exactly `key` $2.
is_built() { [ -f "$1/built-from" ] && [ "$(cat "$1/built-from")" = "$2" ]; }

# Configures, builds and installs one cross-built library: build_library NAME SOURCE JOBS CMAKE-OPTIONS...
build_library() {
  local name=$1 src=$2 jobs=$3 build=$tree/deps/$1
  shift 3
  rm -rf "$build" "${cache:?}/$name"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$cache/$name" "$@" >"$tree/deps/$name-configure.log" 2>&1 ||
    { tail -n 60 "$tree/deps/$name-configure.log"; exit 1; }
  cmake --build "$build" --parallel "$jobs" >"$tree/deps/$name-build.log" 2>&1 ||
    { grep -B2 -A12 -m3 'error' "$tree/deps/$name-build.log" || tail -n 60 "$tree/deps/$name-build.log"; exit 1; }
  cmake --install "$build" >"$tree/deps/$name-install.log" 2>&1 || { tail -n 40 "$tree/deps/$name-install.log"; exit 1; }
  rm -rf "$build"
}

libraries() {
  mkdir -p "$cache" "$tree/deps"
  local compiler key
  compiler=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)

  # The player's decoder, with the SIMD code as Debian builds it.
  local jpeg_options=(-DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON)
  key="$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo) $compiler ${jpeg_options[*]}"
  if ! is_built "$cache/libjpeg-turbo" "$key"; then
    fetch_source libjpeg62-turbo
    echo "windows: cross-building libjpeg-turbo (once)"
    build_library libjpeg-turbo "$fetched_dir" "$(nproc)" "${jpeg_options[@]}"
    echo "$key" >"$cache/libjpeg-turbo/built-from"
  fi

  local gtest_options=(-DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF)
  key="$(dpkg-query -W -f='${source:Version}' googletest) $compiler ${gtest_options[*]}"
  if ! is_built "$cache/googletest" "$key"; then
    fetch_source googletest
    echo "windows: cross-building GoogleTest (once)"
    build_library googletest "$fetched_dir" "$(nproc)" "${gtest_options[@]}"
    echo "$key" >"$cache/googletest/built-from"
  fi

  # The benchmarks' library, for the playback benchmarks under Wine. Its version is
  # given as Debian's build gives it (the source has no Git tags to read it from).
  local benchmark_version
  benchmark_version=$(dpkg-query -W -f='${source:Version}' libbenchmark-dev)
  benchmark_version=${benchmark_version#*:}
  local benchmark_options=(-DGIT_VERSION="${benchmark_version%-*}" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_ENABLE_INSTALL=ON)
  key="$(dpkg-query -W -f='${source:Version}' libbenchmark-dev) $compiler ${benchmark_options[*]}"
  if ! is_built "$cache/benchmark" "$key"; then
    fetch_source libbenchmark-dev
    echo "windows: cross-building Google Benchmark (once)"
    build_library benchmark "$fetched_dir" "$(nproc)" "${benchmark_options[@]}"
    echo "$key" >"$cache/benchmark/built-from"
  fi

  key="$(dpkg-query -W -f='${source:Version}' libqt6core6) $compiler ${qt_options[*]}"
  if ! is_built "$cache/qtbase" "$key"; then
    fetch_source libqt6core6
    echo "windows: cross-building the Qt base libraries with $qt_jobs jobs (once)"
    local src=$fetched_dir build=$tree/deps/qtbase
    rm -rf "$build" "$cache/qtbase"
    mkdir -p "$build"
    (cd "$build" && "$src/configure" -prefix "$cache/qtbase" "${qt_options[@]}" -- \
      -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) \
      >"$tree/deps/qtbase-configure.log" 2>&1 || { tail -n 80 "$tree/deps/qtbase-configure.log"; exit 1; }
    cmake --build "$build" --parallel "$qt_jobs" \
      >"$tree/deps/qtbase-build.log" 2>&1 ||
      { grep -B2 -A12 -m3 'error' "$tree/deps/qtbase-build.log" || tail -n 60 "$tree/deps/qtbase-build.log"; exit 1; }
    cmake --install "$build" >"$tree/deps/qtbase-install.log" 2>&1 || { tail -n 40 "$tree/deps/qtbase-install.log"; exit 1; }
    rm -rf "$build"
    echo "$key" >"$cache/qtbase/built-from"
  fi
}

# The Qt base libraries as the player needs them: Widgets, Gui, Test, the Windows and
# offscreen platforms; no SQL, network, printing, D-Bus or OpenGL. Debian's Qt of the
# same version supplies the host tools (moc, rcc, uic). Its own JPEG plugin keeps Qt's
# bundled decoder: the player decodes frames with the libjpeg-turbo above.
qt_options=(
  -xplatform win32-g++ -qt-host-path /usr -release -shared -nomake examples -nomake tests
  -no-dbus -no-opengl -no-feature-sql -no-feature-tabletevent -no-feature-network
  -no-feature-printsupport -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype -qt-libjpeg
)

# The player, its tools and its tests, built against the cached libraries. Test programs
# are listed when ctest runs them (under Wine), not while building.
player() {
  cmake -S "$repo" -B "$tree/player" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_BENCH=ON -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >"$tree/player-configure.log" 2>&1 ||
    { tail -n 60 "$tree/player-configure.log"; exit 1; }
  cmake --build "$tree/player" --parallel "$jobs" >"$tree/player-build.log" 2>&1 ||
    { grep -A12 -m5 'error' "$tree/player-build.log" || tail -n 60 "$tree/player-build.log"; exit 1; }
  # Qt's own words in Chinese, beside the programs and the test programs as in the zip.
  local dir
  for dir in "$tree/player" "$tree/player/tests"; do
    mkdir -p "$dir/translations"
    cp "${qt_translations[@]}" "$dir/translations/"
  done
}

# Qt's translations of its own words (the standard buttons, the file dialog) for the
# Chinese column; platform-independent files, from Debian's package of the same Qt.
qt_translations=(/usr/share/qt6/translations/qtbase_zh_CN.qm)

# The programs the zip and the installer carry, from the build's top folder: add a new
# program's name here and both take it, with every DLL it loads.
programs=(vantrel-player vantrel-recover vantrel-export)

# Each bundled component's licence as Debian gives it (the copyright file of the package
# it was built from or taken from), and the full texts those files refer to.
licences=(
  "Qt.txt /usr/share/doc/libqt6core6/copyright"
  "Qt-translations.txt /usr/share/doc/qt6-translations-l10n/copyright"
  "libjpeg-turbo.txt /usr/share/doc/libjpeg62-turbo/copyright"
  "GCC-runtime.txt /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright"
  "MinGW-w64-runtime.txt /usr/share/doc/mingw-w64-x86-64-dev/copyright"
  "DejaVu-fonts.txt /usr/share/doc/fonts-dejavu-core/copyright"
  "Liberation-fonts.txt /usr/share/doc/fonts-liberation/copyright"
  "WenQuanYi-Micro-Hei-font.txt /usr/share/doc/fonts-wqy-microhei/copyright"
  "LGPL-3.txt /usr/share/common-licenses/LGPL-3"
  "GPL-3.txt /usr/share/common-licenses/GPL-3"
  "GPL-2.txt /usr/share/common-licenses/GPL-2"
)

# The zip: the programs, every DLL they load (found by following the imports of the
# programs and the plugins), the platform and style plugins, the fonts the windows name,
# the licences and a short README.
pack() {
  local top=$tree/zip/vantrel-player program entry
  rm -rf "$tree/zip" "$tree/vantrel-player-windows-x64.zip"
  mkdir -p "$top/platforms" "$top/styles" "$top/fonts" "$top/translations" "$top/LICENSES"
  local binaries=("$top/platforms/qwindows.dll" "$top/styles/qwindowsvistastyle.dll")
  for program in "${programs[@]}"; do
    cp "$tree/player/$program.exe" "$top/"
    binaries+=("$top/$program.exe")
  done
  cp "$cache/qtbase/plugins/platforms/qwindows.dll" "$top/platforms/"
  cp "$cache/qtbase/plugins/styles/qwindowsvistastyle.dll" "$top/styles/"
  "$here/dlls.sh" "$top" "${binaries[@]}"
  find "$top" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded
  cp "${window_fonts[@]}" "$top/fonts/"
  cp "${qt_translations[@]}" "$top/translations/"
  for entry in "${licences[@]}"; do
    cp "${entry#* }" "$top/LICENSES/${entry%% *}"
  done
  cp "$here/README.txt" "$top/"
  (cd "$tree/zip" && zip -q -r -9 "$tree/vantrel-player-windows-x64.zip" vantrel-player)
  echo "windows: $tree/vantrel-player-windows-x64.zip ($(du -k "$tree/vantrel-player-windows-x64.zip" | cut -f1) KiB)"
}

# The installer, next to the zip: the zip's folder, file by file. files.nsh lists each
# file to install and, the other way round, each file and folder the uninstaller removes.
installer() {
  local top=$tree/zip/vantrel-player files=$tree/installer-files.nsh dir file version
  version=$(sed -n 's/^project(vantrel_player VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
  {
    echo "!define VERSION $version"
    echo "!macro InstallFiles"
    while read -r dir; do
      echo "  SetOutPath \"\$INSTDIR${dir:+\\${dir//\//\\}}\""
      find "$top/${dir:-.}" -maxdepth 1 -type f | sort | while read -r file; do echo "  File \"$file\""; done
    done < <(cd "$top" && find . -type d | sed 's|^\./\?||' | sort)
    echo "!macroend"
    echo "!macro UninstallFiles"
    (cd "$top" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
      echo "  Delete \"\$INSTDIR\\${file//\//\\}\""
    done
    (cd "$top" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r dir; do
      echo "  RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done
    echo "!macroend"
  } >"$files"
  rm -f "$tree/vantrel-player-setup.exe"
  makensis -V2 -DFILES="$files" -DOUTFILE="$tree/vantrel-player-setup.exe" "$here/installer.nsi" \
    >"$tree/installer.log" 2>&1 || { cat "$tree/installer.log"; exit 1; }
  echo "windows: $tree/vantrel-player-setup.exe ($(du -k "$tree/vantrel-player-setup.exe" | cut -f1) KiB)"
}

stage "installing packages" tools/install-deps.sh windows
stage "cross-built libraries" libraries
export VANTREL_WINDOWS_PREFIXES="$cache/qtbase;$cache/libjpeg-turbo;$cache/googletest;$cache/benchmark"
stage "the player and its tests" player
stage "the zip" pack
stage "the installer" installer
