#!/usr/bin/env bash
# The packed Windows program under Wine in a real X server: its window shows, a
# recording in a folder with non-ASCII letters opens through the file dialog, a step
# shows frame 1, a capture is that frame's picture byte for byte, and the clock file is
# written to drive e:, a folder mapped through the Wine prefix's dosdevices. Run by
# tools/windows/test.sh with WINEPREFIX and DISPLAY set and a Wine server running, which
# was started with CARD_FOLDER mapped to e: (Wine lists the drives it had at its start).
#   smoke_test.sh ZIP_FOLDER MAKE_RECORDING CARD_FOLDER
set -euo pipefail
program=$1/vantrel-player.exe
make_recording=$2
wine=/usr/lib/wine/wine64

# The drive the player starts on, holding the recording and getting the clock file.
card=$3
player_pid=""
cleanup() { [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true; }
trap cleanup EXIT
folder="Fahrten Ü 行车"
name="Aufnahme é 01.DAT"
mkdir "$card/$folder"
"$make_recording" "$card/$folder/$name" --frames 4 >/dev/null

# Started in e:\, so the capture folder and the drive list's choice are there.
(cd "$card" && exec "$wine" "$program") >"$card.log" 2>&1 &
player_pid=$!

fail() {
  echo "windows smoke test: $*"
  cat "$card.log"
  import -display "$DISPLAY" -window root "${SMOKE_SHOT:-/dev/null}" 2>/dev/null || true
  xdotool search --onlyvisible --name '' getwindowname %@ 2>/dev/null | sort | uniq -c || true
  exit 1
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | sort || true; }
# The first window titled so is the main one.
main=""
for _ in $(seq 300); do
  main=$(visible '^Vantrel Player$' | head -n 1)
  [ -n "$main" ] && break
  sleep 0.2
done
[ -n "$main" ] || fail "no window titled 'Vantrel Player'"
sleep 1
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }
read -r x y w h < <(geometry "$main")
echo "window at ($x,$y), ${w}x${h}"
[ "$w" -eq 860 ] || fail "width $w, expected 860"
menu=$((h - 561))
[ "$menu" -ge 10 ] && [ "$menu" -le 60 ] || fail "height $h, expected 561 plus the menu bar"

click() {  # click X Y: at window coordinates of the main window's client area
  xdotool mousemove "$((x + $1))" "$((y + menu + $2))" click 1
}
# Waits until a window named like $1 shows that was not among $2; prints its id.
new_window() {
  local found
  for _ in $(seq 100); do
    found=$(comm -13 <(echo "$2") <(visible "$1") | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}

# Load File, then the file dialog: the recording's full path typed into its name field.
before=$(visible '')
click 756 29
new_window '' "$before" >/dev/null || fail "the open dialog did not show"
sleep 1
xdotool type --delay 30 "E:\\$folder\\$name"
xdotool key Return
# The dialog gone and frame 0 shown, then one step on.
for _ in $(seq 100); do
  [ -z "$(comm -13 <(echo "$before") <(visible ''))" ] && break
  sleep 0.2
done
sleep 2
click 804 186
sleep 1
# Capture: the frame's own JPEG bytes, under capture\ in the start folder; its box
# says where and is closed.
before=$(visible '^Vantrel Player$')
click 712 261
new_window '^Vantrel Player$' "$before" >/dev/null || fail "the capture's box did not show"
sleep 0.5
xdotool key Return
for _ in $(seq 50); do
  shot=$(ls "$card"/capture/*.jpg 2>/dev/null | head -n 1) || true
  [ -n "$shot" ] && break
  sleep 0.2
done
[ -n "${shot:-}" ] || fail "no capture was written (was the recording opened?)"
length=$(od -An -t u4 -j $((65536 + 8)) -N 4 "$card/$folder/$name" | tr -d ' ')
cmp <(dd if="$card/$folder/$name" bs=1 skip=$((65536 + 512)) count="$length" status=none) "$shot" ||
  fail "the capture is not frame 1's picture byte for byte"
echo "capture $(basename "$shot"): frame 1's $length bytes"

# Other functions > Time sync, then its button: the clock file on e:.
before=$(visible '^Vantrel Player$')
click 30 $((-menu / 2))
sleep 1
click 40 12
sync=$(new_window '^Vantrel Player$' "$before") || fail "the time-sync window did not show"
read -r sx sy sw sh < <(geometry "$sync")
echo "time-sync window ${sw}x${sh}"
# The drive list starts on e:, the drive the player started on.
xdotool mousemove "$((sx + 68))" "$((sy + 112))" click 1
for _ in $(seq 50); do [ -f "$card/timesync.bin" ] && break; sleep 0.2; done
[ -f "$card/timesync.bin" ] || fail "no clock file on e:"
size=$(stat -c %s "$card/timesync.bin")
[ "$size" -eq 11 ] && [ "$(head -c 2 "$card/timesync.bin")" = "T:" ] || fail "the clock file is not an 11-byte record"
echo "clock file e:\\timesync.bin, $size bytes"

kill "$player_pid"
wait "$player_pid" 2>/dev/null || true
player_pid=""
echo "windows smoke test: passed"
