#!/usr/bin/env bash
# Runs the playback benchmarks of the Windows build (tools/windows/build.sh) under Wine,
# on Qt's offscreen platform, in a Wine prefix of its own inside build-windows/. The
# arguments go to the benchmark program (--benchmark_filter=… for a part of it).
#   Usage: tools/windows/bench.sh [BENCHMARK-OPTIONS]
#   Exits as the benchmark program does: 1 when a target was not met.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
here=$repo/tools/windows
source "$here/common.sh"
tree=$repo/build-windows
program=$tree/player/bench/playback_bench.exe
[ -f "$program" ] || { echo "windows: no Windows benchmarks; run tools/windows/build.sh"; exit 1; }
source "$here/wine.sh"
trap stop_wine EXIT
make_prefix "$tree/wine-bench"
start_wine
status=0
WINEQT_QPA_PLATFORM=offscreen "$wine" "$program" "$@" || status=$?
exit "$status"
