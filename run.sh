#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo recording if there is none yet, and
# starts the player in demo/, where its captures and tmp.jpg then land.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target vantrel-player make-recording

mkdir -p demo
if [ ! -f demo/DEMO.DAT ]; then
  build/make-recording demo/DEMO.DAT --frames 300
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: set DISPLAY (or run under Xvfb) to see the player." >&2
  exit 1
fi
cd demo
exec ../build/vantrel-player
