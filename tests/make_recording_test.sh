#!/usr/bin/env bash
# make-recording says what it wrote: the recording with its size, each damaged frame,
# a partial block, and the INDEX.CFG beside it (or that there is none).
#   make_recording_test.sh MAKE_RECORDING
set -euo pipefail
make_recording=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# arguments | a line the output must hold | why
while IFS='|' read -r args line why; do
  # shellcheck disable=SC2086  # the arguments are split on purpose
  out=$("$make_recording" "$work/R.DAT" $args)
  grep -qxF -- "$line" <<<"$out" || { echo "FAIL: $why: no line '$line' in:"; echo "$out"; failures=$((failures + 1)); }
  [ -f "$work/R.DAT" ] || { echo "FAIL: $why: nothing written"; failures=$((failures + 1)); }
  rm -f "$work/R.DAT" "$work/INDEX.CFG"
done <<EOT
--frames 3|Wrote $work/R.DAT: 3 frames, 196608 bytes|the recording and its size
--frames 3|Wrote $work/INDEX.CFG: last frame 2|the index beside it
--frames 4 --damage 1:short|  frame 1 damaged: short|a damaged frame
--frames 2 --partial 100|Wrote $work/R.DAT: 2 frames, 131172 bytes|a partial block counts in the size
--frames 2 --partial 100|  then a partial block of 100 bytes|a partial block
--frames 2 --no-index|No INDEX.CFG written: the player shows "----" for the last frame|no index
EOT
if [ "$failures" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
