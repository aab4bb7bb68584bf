#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 600),
# both at once. A crash, leak, hang (over 1 s for one input) or an allocation over
# 512 MiB fails the run; findings land in build-fuzz/findings/. Inputs kept under
# tests/fuzz/regressions/TARGET/ are run first.   Usage: tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

# The targets link a libjpeg-turbo built with the fuzzer's coverage, so its feedback
# reaches inside the decoder; the player itself links the system library.
tools/fuzz-libjpeg.sh
jpeg=$PWD/build-fuzz/libjpeg-turbo/install
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVANTREL_BUILD_FUZZ=ON -DVANTREL_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DJPEG_INCLUDE_DIR="$jpeg/include" -DJPEG_LIBRARY="$jpeg/lib/libjpeg.a" \
  -DJPEG_LIBRARY_RELEASE="$jpeg/lib/libjpeg.a" -DJPEG_LIBRARY_DEBUG= >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_recording fuzz_decoder make-fuzz-seeds

bin=build-fuzz/tests/fuzz
rm -rf build-fuzz/seeds
"$bin/make-fuzz-seeds" build-fuzz/seeds
mkdir -p build-fuzz/findings

run() {
  local target=$1 seeds=$2 max_len=$3
  local corpus=build-fuzz/corpus/$target regressions=tests/fuzz/regressions/$target
  mkdir -p "$corpus"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$bin/$target" -timeout=1 -malloc_limit_mb=512 "$regressions"/* >"build-fuzz/$target-regressions.log" 2>&1 \
      || { echo "$target: a kept regression input fails again"; tail -n 30 "build-fuzz/$target-regressions.log"; return 1; }
  fi
  "$bin/$target" -max_total_time="$seconds" -timeout=1 -malloc_limit_mb=512 -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
    "$corpus" "$seeds" >"build-fuzz/$target.log" 2>&1 \
    || { echo "$target: finding"; grep -E 'ERROR|SUMMARY|Test unit written' "build-fuzz/$target.log" | head; return 1; }
  echo "$target: $(grep -E '^stat::number_of_executed_units' "build-fuzz/$target.log" | awk '{print $2}') executions in ${seconds}s, no finding"
}

failed=0
run fuzz_recording build-fuzz/seeds/recording 200000 & a=$!
run fuzz_decoder build-fuzz/seeds/decoder 65536 & b=$!
wait $a || failed=$((failed + 1))
wait $b || failed=$((failed + 1))
echo "fuzz: $((2 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
