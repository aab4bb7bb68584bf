#!/usr/bin/env bash
# Measures the peers on the frames the player's benchmark hands them and prints one
# "name value" line per figure, in milliseconds; a peer whose tool is missing is skipped
# with a line on standard error. The X figures play on $DISPLAY.
# Usage: bench/peers.sh DIR FRAMES
#   DIR holds frames.avi (the frames, byte for byte, as one Motion-JPEG stream at
#   25 frames a second) and picture.jpg (one of them); FRAMES is frames.avi's count.
set -euo pipefail
dir=$1
frames=$2
here=$(cd "$(dirname "$0")" && pwd)
cd "$dir"

have() {
  command -v "$1" >/dev/null && return 0
  echo "peers: $1 skipped, it is not installed (tools/install-deps.sh bench installs it)" >&2
  return 1
}

# Wall, user and system seconds of one run of the command.
run_seconds() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1
}

# The median of three runs' wall and processor seconds, as "wall cpu".
median_seconds() {
  for _ in 1 2 3; do run_seconds "$@"; done | awk '{ print $1, $2 + $3 }' | sort -n | sed -n 2p
}

# NAME, then a command that takes the first frame only, then "--", then the same for
# every frame. Prints NAME_frame_ms and NAME_cpu_ms: the whole run less the one-frame
# run, over the frames between, so the start-up and the opening count for nothing.
per_frame() {
  local name=$1 one=() all=()
  shift
  while [ "$1" != -- ]; do one+=("$1"); shift; done
  shift
  all=("$@")
  local first whole
  first=$(median_seconds "${one[@]}")
  whole=$(median_seconds "${all[@]}")
  awk -v n="$frames" -v name="$name" -v a="$first" -v b="$whole" 'BEGIN {
    split(a, f, " "); split(b, w, " ");
    printf "%s_frame_ms %.4f\n%s_cpu_ms %.4f\n", name, (w[1] - f[1]) * 1000 / (n - 1), name, (w[2] - f[2]) * 1000 / (n - 1) }'
}

mpv_plain=(mpv --no-config --no-audio --really-quiet --untimed)
if have mpv; then
  if [ -n "${DISPLAY:-}" ]; then
    per_frame mpv_x11 "${mpv_plain[@]}" --vo=x11 --frames=1 frames.avi -- "${mpv_plain[@]}" --vo=x11 frames.avi
    # Random exact seeks, each begun once the one before has shown its frame.
    seek=$(mpv --no-config --no-audio --really-quiet --vo=x11 --pause --keep-open=always \
      --script="$here/mpv_seeks.lua" --script-opts="mpv_seeks-count=200,mpv_seeks-frames=$frames,mpv_seeks-fps=25" \
      frames.avi)
    awk -v s="$seek" 'BEGIN { printf "mpv_x11_seek_ms %.4f\n", s * 1000 }'
  else
    echo "peers: mpv on X skipped, no DISPLAY" >&2
  fi
  per_frame mpv_null "${mpv_plain[@]}" --vo=null --frames=1 frames.avi -- "${mpv_plain[@]}" --vo=null frames.avi
fi
if have ffmpeg; then
  per_frame ffmpeg ffmpeg -v error -threads 1 -i frames.avi -frames:v 1 -f null - -- \
    ffmpeg -v error -threads 1 -i frames.avi -f null -
fi
if have tjbench; then
  # libjpeg-turbo's own decode of one picture into 32-bit pixels, as the player decodes.
  fps=$(tjbench picture.jpg -bgrx -benchtime 2 -warmup 1 -nowrite 2>/dev/null |
    awk '/Decompress/ && /Frame rate/ { print $(NF - 1) }' | tail -1)
  [ -n "$fps" ] && awk -v f="$fps" 'BEGIN { printf "tjbench_frame_ms %.4f\n", 1000 / f }'
fi
