#!/usr/bin/env bash
# Builds and runs the benchmarks, printing each figure as a ratio against its baseline.
# The start-up and the X playback figures run the real program in an Xvfb server of its own;
# the peers (mpv, ffmpeg, tjbench) run from bench/peers.sh on the same frames, each one
# skipped with a line when its tool is not installed. Then recovery's own figures
# (bench/recovery_bench.cpp: a 4 GiB image made under /var/tmp and removed, and the
# pictures it and PhotoRec find on a fragmented card). Exits 1 when a target is not met.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh bench
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target player_bench recovery_bench arrange-memory vantrel-recover minimal_window widgets_window window-watch playback-watch vantrel-player

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
# A desktop session has a message bus; without one, Qt's accessibility bridge would
# try to start a bus daemon inside every start-up measured.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-daemon >/dev/null; then
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
  bus_pid=$(sed -n 2p <<<"$bus")
  trap 'kill $xvfb $bus_pid 2>/dev/null; rm -rf "$work"' EXIT
fi
status=0
BENCH_X_DISPLAY=":$(cat "$work/display")" build/bench/player_bench "$@" || status=1
build/bench/recovery_bench "$@" || status=1

# The playback benchmarks of the Windows build under Wine, where this clone has one
# (tools/windows/build.sh makes it; the first time takes long, see the README).
if [ -f build-windows/player/bench/playback_bench.exe ]; then
  echo
  echo "The playback benchmarks of the Windows build under Wine:"
  tools/windows/bench.sh "$@" || status=1
else
  echo "The playback benchmarks under Wine: skipped, no Windows build (tools/windows/build.sh makes it)"
fi
exit $status
