#!/usr/bin/env bash
# Starts the real player in an Xvfb server, finds its window by title, checks its size
# and that the picture area shows the splash picture's dark-blue field, then ends it.
# Given a desktop entry, also checks that the window's X class is the entry's
# StartupWMClass, which is how a desktop ties the window to its menu entry. Then F11
# shows the picture on the whole screen and Escape brings the window back.
#   smoke_test.sh PLAYER [DESKTOP_ENTRY]
set -euo pipefail
player=$1
entry=${2:-}
for tool in Xvfb xdotool xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || { echo "smoke test: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
# The English texts, whatever this machine's language: the window is found by its title.

(cd "$work" && LC_ALL=C.UTF-8 exec "$player") >"$work/player.log" 2>&1 &
player_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel Player$' | head -n 1)
[ -n "$window" ] || { echo "no window titled 'Vantrel Player'"; cat "$work/player.log"; exit 1; }

info=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
w=$(awk '/Width:/ {print $2}' <<<"$info")
h=$(awk '/Height:/ {print $2}' <<<"$info")
echo "window $window at ($x,$y), ${w}x${h}"
[ "$w" -eq 860 ] || { echo "width $w, expected 860"; exit 1; }
[ "$h" -ge 561 ] && [ "$h" -le 620 ] || { echo "height $h, expected 561 plus the menu bar"; exit 1; }

# A point inside the picture area, clear of the logo: the dark-blue field. The first
# paint may land a little after the window maps, so look a few times.
dark_blue=0
for _ in $(seq 20); do
  import -display "$DISPLAY" -window root "$work/shot.png"
  pixel=$(convert "$work/shot.png" -format "%[pixel:p{$((x + 40)),$((y + 70))}]" info:)
  read -r r g b < <(sed -E 's/[^0-9,]//g; s/,/ /g' <<<"$pixel" | awk '{print $1, $2, $3}')
  if [ "$b" -ge 60 ] && [ "$r" -le 40 ] && [ "$g" -le 60 ]; then dark_blue=1; break; fi
  sleep 0.5
done
echo "picture area pixel: $pixel"
[ "$dark_blue" -eq 1 ] || { echo "the picture area does not show the splash picture's dark-blue field"; exit 1; }
[ -d "$work/capture" ] || { echo "the capture folder was not created in the start directory"; exit 1; }
if [ -n "$entry" ]; then
  wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
  startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  echo "window class '$wm_class', the entry's StartupWMClass '$startup_class'"
  [ -n "$wm_class" ] && [ "$wm_class" = "$startup_class" ] || { echo "the window is not tied to its menu entry"; exit 1; }
fi

# F11 puts the picture alone on the whole screen, also with no window manager to ask;
# Escape puts the window back where it was.
geometry() { xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }
# Waits up to 5 s for the window to reach "X Y WIDTH HEIGHT"; the last one seen is in $seen.
reaches() {
  for _ in $(seq 20); do
    seen=$(geometry)
    [ "$seen" = "$1" ] && return 0
    sleep 0.25
  done
  return 1
}
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key F11
reaches "0 0 1280 1024" || { echo "F11 did not show the picture on the whole screen: $seen"; exit 1; }
sleep 0.5
import -display "$DISPLAY" -window root "$work/full.png"
corner=$(convert "$work/full.png" -format "%[pixel:p{4,4}]" info:)
middle=$(convert "$work/full.png" -format "%[pixel:p{640,300}]" info:)
echo "full screen corner $corner, middle $middle"
[ "$corner" = "srgb(0,0,0)" ] || { echo "the picture fitted on the screen should leave black bars"; exit 1; }
[ "$middle" != "srgb(0,0,0)" ] || { echo "the picture is not shown in full screen"; exit 1; }
xdotool key Escape
reaches "$x $y $w $h" || { echo "Escape left the window at $seen, not at $x $y $w $h"; exit 1; }

kill -TERM "$player_pid"
wait "$player_pid" 2>/dev/null || true
player_pid=""
echo "1 passed, 0 failed"
