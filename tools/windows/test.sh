#!/usr/bin/env bash
# Runs the Windows build (tools/windows/build.sh) under Wine: the unit and window tests
# headless on Qt's offscreen platform, then the packed program in a real X server
# (Xvfb). Each in a Wine prefix of its own inside build-windows/, with one Wine server
# kept running through it (starting one per program costs seconds).
#   Usage: tools/windows/test.sh        Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
here=$repo/tools/windows
source "$here/common.sh"
tree=$repo/build-windows
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -f "$tree/vantrel-player-windows-x64.zip" ] || { echo "windows: no Windows build; run tools/windows/build.sh"; exit 1; }
[ -x "$repo/build/make-recording" ] || { echo "windows: the smoke test's recordings come from the Linux build's make-recording"; exit 1; }

# Wine hands the program every variable but Qt's own: WINEQT_X reaches it as QT_X.
winepath=""
for dir in "${dll_folders[@]}"; do winepath+="Z:${dir//\//\\};"; done
export WINEPATH=$winepath WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The offscreen platform reads its fonts from one folder: the ones the zip ships.
mkdir -p "$tree/fonts"
cp "${window_fonts[@]}" "$tree/fonts/"
export WINEQT_QPA_FONTDIR="Z:${tree//\//\\}\\fonts"

# The Chinese and German locales the path tests run under, made inside the tree (the
# machine's own list of locales is left as it is): Wine takes its code page from them.
mkdir -p "$tree/locales"
for locale in zh_CN de_DE; do
  [ -d "$tree/locales/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$tree/locales/$locale.UTF-8"
done
export LOCPATH=$tree/locales

# Makes the prefix $1 once. Wine fills in a prefix only when its folder is new, so
# nothing may be put inside it (a drive link) before this.
make_prefix() {
  export WINEPREFIX=$1
  if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    rm -rf "$WINEPREFIX"
    "$wine" wineboot -i >"$tree/wineboot.log" 2>&1 || { cat "$tree/wineboot.log"; exit 1; }
    "$wineserver" -w
  fi
}
# Keeps the prefix's server running until stop_wine.
start_wine() {
  "$wineserver" -p
  # The first program starts Wine's own services, which outlive it holding its output
  # open: started here, away from the output ctest reads.
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
trap stop_wine EXIT

start=$SECONDS
make_prefix "$tree/wine-headless"
start_wine
# Every test program, every case: those that cannot happen on Windows skip themselves
# and are listed as skipped. A program that hangs under Wine now and then is stopped at
# its time-out and run again.
WINEQT_QPA_PLATFORM=offscreen ctest --test-dir "$tree/player" --output-on-failure -j4 --repeat until-pass:3
stop_wine
echo "windows: the tests under Wine took $((SECONDS - start)) s"

# The program as the zip has it, in a real X server of its own.
start=$SECONDS
xvfb_log=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_log.display" 2>"$xvfb_log" &
xvfb_pid=$!
trap 'stop_wine; kill $xvfb_pid 2>/dev/null || true; rm -f "$xvfb_log" "$xvfb_log.display" "$tree/wine-display/dosdevices/e:"; rm -rf "${card:-}"' EXIT
for _ in $(seq 100); do [ -s "$xvfb_log.display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$xvfb_log.display")"
card=$(mktemp -d)
make_prefix "$tree/wine-display"
ln -sfn "$card" "$tree/wine-display/dosdevices/e:"
start_wine
SMOKE_SHOT="$tree/smoke-failure.png" bash "$here/smoke_test.sh" "$tree/zip/vantrel-player" "$repo/build/make-recording" "$card"
stop_wine
echo "windows: the program's smoke test under Wine took $((SECONDS - start)) s"

# The installer in the same X server, in a prefix of its own as a fresh user's.
start=$SECONDS
# Wine links the user's Pictures and Documents to the home folder when it makes a
# prefix: a home of its own keeps what the program writes there inside the tree.
rm -rf "$tree/wine-install" "$tree/wine-install-home"
mkdir -p "$tree/wine-install-home"
HOME=$tree/wine-install-home make_prefix "$tree/wine-install"
start_wine
bash "$here/installer_test.sh" "$tree/vantrel-player-setup.exe" "$tree/zip/vantrel-player"
stop_wine
echo "windows: the installer's test under Wine took $((SECONDS - start)) s"
