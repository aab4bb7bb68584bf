#!/usr/bin/env bash
# Starts the real player in an Xvfb server of each size and checks that its window is
# wholly on the screen (at (248, 121) where it fits there) and that Go to time opens
# beside it, on the screen and clear of the picture's middle. On the small screen it
# then clicks the position slider's thumb, presses Right and Capture, and reads which
# frame the capture holds from its name: frame 1, one step, when the click left the
# focus on Play; frame 2 when it stayed on the slider, whose step is two frames.
#   placement_xvfb_test.sh PLAYER MAKE_RECORDING
set -euo pipefail
player=$(realpath "$1")
make_recording=$(realpath "$2")
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "placement test: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
player_pid=""
stop() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null && wait "$player_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  player_pid=""
  xvfb_pid=""
}
trap 'stop; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The geometry of window $1 as "x y width height".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The same once it has stopped changing: a dialog that grows as it fills in is placed
# again for its new size.
settled_geometry() {
  local last now
  last=$(geometry "$1")
  for _ in $(seq 20); do
    sleep 0.3
    now=$(geometry "$1")
    [ "$now" = "$last" ] && break
    last=$now
  done
  echo "$last"
}

# True when the rectangle $1..$4 lies wholly within a screen of $5 x $6.
on_screen() { [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le "$5" ] && [ $(($2 + $4)) -le "$6" ]; }

"$make_recording" "$work/VIDEO01.DAT" --frames 20 >/dev/null

for size in 1024x768 1600x1200; do
  screen_w=${size%x*}
  screen_h=${size#*x}
  run="$work/$size"
  mkdir -p "$run"
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$run/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  # The English texts, whatever this machine's language.
  (cd "$run" && unset QT_QPA_PLATFORM && LANG=C.UTF-8 LC_ALL=C.UTF-8 exec "$player" "$work/VIDEO01.DAT") \
    >"$run/player.log" 2>&1 &
  player_pid=$!

  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Player$' | head -n 1 || true)
  [ -n "$window" ] || { echo "no window titled 'Vantrel Player'"; cat "$run/player.log"; exit 1; }
  # The recording is open once its first picture has been written.
  for _ in $(seq 300); do [ -s "$run/tmp.jpg" ] && break; sleep 0.1; done
  [ -s "$run/tmp.jpg" ] || { echo "the recording did not open"; cat "$run/player.log"; exit 1; }
  read -r x y w h < <(geometry "$window")
  menu=$((h - 561))
  echo "$size: window at ($x,$y), ${w}x${h}"
  on_screen "$x" "$y" "$w" "$h" "$screen_w" "$screen_h" || fail "$size: the window reaches past the screen"
  if [ "$size" = 1600x1200 ] && { [ "$x" -ne 248 ] || [ "$y" -ne 121 ]; }; then
    fail "$size: the window is at ($x,$y), not at (248,121) where it fits"
  fi

  xdotool windowfocus --sync "$window"
  xdotool key ctrl+g
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Go to time$' | head -n 1 || true)
  if [ -z "$dialog" ]; then
    fail "$size: Ctrl+G showed no Go to time window"
  else
    read -r dx dy dw dh < <(settled_geometry "$dialog")
    echo "$size: Go to time at ($dx,$dy), ${dw}x${dh}"
    on_screen "$dx" "$dy" "$dw" "$dh" "$screen_w" "$screen_h" || fail "$size: Go to time reaches past the screen"
    # The middle of the 640x480 picture, at (6, 6) of the client area below the menu.
    cx=$((x + 6 + 320))
    cy=$((y + menu + 6 + 240))
    if [ "$cx" -ge "$dx" ] && [ "$cx" -lt $((dx + dw)) ] && [ "$cy" -ge "$dy" ] && [ "$cy" -lt $((dy + dh)) ]; then
      fail "$size: Go to time covers the middle of the picture"
    fi
    xdotool windowfocus --sync "$dialog" key Escape || true
    xdotool windowfocus --sync "$window"
  fi

  if [ "$size" = 1024x768 ]; then
    # The thumb stands at the slider's left end on frame 0: a click there moves nothing.
    xdotool mousemove --sync $((x + 3)) $((y + menu + 512 + 8)) click 1
    sleep 0.3
    xdotool key Right
    sleep 0.3
    xdotool mousemove --sync $((x + 712)) $((y + menu + 261)) click 1
    for _ in $(seq 200); do compgen -G "$run/capture/*.jpg" >/dev/null && break; sleep 0.1; done
    captured=$(cd "$run/capture" && ls -- *.jpg 2>/dev/null || true)
    echo "$size: captured after a click on the slider and Right: ${captured:-nothing}"
    # Frame n of the recording was recorded at 2010/04/02 15:30:12 + n s.
    [ "$captured" = 100402_153013_1.jpg ] || fail "$size: Right after a click on the slider did not show frame 1"
  fi
  stop
done

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
