#!/usr/bin/env bash
# Runs the Windows build (tools/windows/build.sh) under Wine: the unit and window tests
# headless on Qt's offscreen platform, a short run of the playback benchmark, then the
# packed program in a real X server (Xvfb) and the installer. Each in a Wine prefix of
# its own inside build-windows/, with one Wine server kept running through it (starting
# one per program costs seconds).
#   Usage: tools/windows/test.sh        Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
here=$repo/tools/windows
source "$here/common.sh"
tree=$repo/build-windows
[ -f "$tree/vantrel-player-windows-x64.zip" ] || { echo "windows: no Windows build; run tools/windows/build.sh"; exit 1; }
[ -x "$repo/build/make-recording" ] || { echo "windows: the smoke test's recordings come from the Linux build's make-recording"; exit 1; }
[ -x "$repo/build/oracle-responder" ] || { echo "windows: the tests reach the Linux tools through the Linux build's oracle-responder"; exit 1; }

source "$here/wine.sh"

# The Chinese and German locales the path tests run under, made inside the tree (the
# machine's own list of locales is left as it is): Wine takes its code page from them.
mkdir -p "$tree/locales"
for locale in zh_CN de_DE; do
  [ -d "$tree/locales/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$tree/locales/$locale.UTF-8"
done
export LOCPATH=$tree/locales

# The Linux tools the tests check files with (ffprobe, ffmpeg, sha256sum…): a Windows
# program cannot start them, so it leaves each call in a spool folder and the Linux
# build's responder, running for the tests' length only, answers it (tests/oracle_spool.h).
spool=$tree/oracle-spool
responder=""
stop_responder() {
  if [ -n "$responder" ]; then
    kill -- "-$responder" 2>/dev/null || kill "$responder" 2>/dev/null || true
    wait "$responder" 2>/dev/null || true
    responder=""
  fi
  rm -rf "$spool"
}
trap 'stop_wine; stop_responder' EXIT

start=$SECONDS
make_prefix "$tree/wine-headless"
start_wine
rm -rf "$spool"
mkdir -p "$spool"
"$repo/build/oracle-responder" "$spool" "$WINEPREFIX" $$ </dev/null >/dev/null 2>&1 &
responder=$!
export VANTREL_ORACLE_SPOOL="Z:${spool//\//\\}"
# Every test program, every case: those that cannot happen on Windows skip themselves
# and are listed as skipped. A program that hangs under Wine now and then is stopped at
# its time-out and run again.
WINEQT_QPA_PLATFORM=offscreen ctest --test-dir "$tree/player" --output-on-failure -j4 --repeat until-pass:3
stop_responder
unset VANTREL_ORACLE_SPOOL
stop_wine
echo "windows: the tests under Wine took $((SECONDS - start)) s"

# A short run of the playback benchmark: that it runs under Wine and what it measures
# there. Its targets are for ./bench.sh to judge, on a quiet machine.
start=$SECONDS
bench_log=$(mktemp)
"$here/bench.sh" --benchmark_filter='BM_FastPlayback/0' >"$bench_log" 2>&1 || true
grep -E '^fast_playback_(vs_decode_)?ratio ' "$bench_log" || {
  cat "$bench_log"
  echo "windows: the playback benchmark gave no figure under Wine"
  exit 1
}
rm -f "$bench_log"
echo "windows: the playback benchmark under Wine took $((SECONDS - start)) s"

# The program as the zip has it, in a real X server of its own.
start=$SECONDS
xvfb_log=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_log.display" 2>"$xvfb_log" &
xvfb_pid=$!
trap 'stop_wine; kill $xvfb_pid 2>/dev/null || true; rm -f "$xvfb_log" "$xvfb_log.display" "$tree/wine-display/dosdevices/"[ef]:; rm -rf "${card:-}" "${disk:-}"' EXIT
for _ in $(seq 100); do [ -s "$xvfb_log.display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$xvfb_log.display")"
card=$(mktemp -d)
disk=$(mktemp -d)
make_prefix "$tree/wine-display"
ln -sfn "$card" "$tree/wine-display/dosdevices/e:"
ln -sfn "$disk" "$tree/wine-display/dosdevices/f:"
start_wine
SMOKE_SHOT="$tree/smoke-failure.png" bash "$here/smoke_test.sh" "$tree/zip/vantrel-player" "$repo/build/make-recording" \
  "$card" "$disk"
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
