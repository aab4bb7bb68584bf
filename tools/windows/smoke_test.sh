#!/usr/bin/env bash
# The packed Windows program under Wine in a real X server: its window shows, a
# recording in a folder with non-ASCII letters opens through the file dialog, a step
# shows frame 1, a capture is that frame's picture byte for byte, the clock file is
# written to drive e:; then a 300-frame recording plays to "play finished!" at the
# fastest and, paused and resumed, at the slowest speed, two steps back capture the
# frames before the last, the wheel zooms the picture, Go to time shows the frame of
# the time typed, and Export video writes frames 50 to 80 into a folder with Chinese and
# accented letters on drive f:, checked with ffmpeg's framehash against the recording.
# Drives e: and f: are folders mapped through the Wine prefix's dosdevices. Run by
# tools/windows/test.sh with WINEPREFIX and DISPLAY set and a Wine server running, which
# was started with CARD_FOLDER mapped to e: and DISK_FOLDER to f: (Wine lists the
# drives it had at its start).
#   smoke_test.sh ZIP_FOLDER MAKE_RECORDING CARD_FOLDER DISK_FOLDER
set -euo pipefail
program=$1/vantrel-player.exe
make_recording=$2
wine=/usr/lib/wine/wine64

# The drive the player starts on, holding the recording and getting the clock file, and
# a second one (f:) the video is exported to.
card=$3
disk=$4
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
# Waits at most $1 seconds until a window named like $2 shows that was not among $3;
# prints its id.
new_window_within() {
  local found
  for _ in $(seq $(($1 * 5))); do
    found=$(comm -13 <(echo "$3") <(visible "$2") | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}
new_window() { new_window_within 20 "$@"; }
# Puts $1 into the focused field as a user's paste does: xdotool cannot type letters
# outside the keyboard's own into a Wine program (it hands over each as the first such
# letter it typed), so names with them go through the X clipboard, which Wine shares.
paste() {
  printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1
  sleep 0.3
  xdotool key ctrl+a ctrl+v
  sleep 0.3
}
# Load File, then the file dialog: the recording's full path pasted into its name field.
open_recording() {  # open_recording WINDOWS_PATH
  before=$(visible '')
  click 756 29
  new_window '' "$before" >/dev/null || fail "the open dialog did not show"
  sleep 1
  paste "$1"
  xdotool key Return
}

open_recording "E:\\$folder\\$name"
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
# The box naming the file closed, and the window moved below the main one, so that
# neither covers it.
sleep 0.5
xdotool key Return
sleep 0.5
xdotool windowmove "$sync" 0 "$((y + h + 40))"
sleep 0.5

# Playback: a recording of 300 frames, opened as the first was, played to its end at the
# fastest speed and then, paused and resumed on the way, at the slowest; each time the
# box that says so shows and nothing freezes on the way.
long_name="Fahrt lang 长.DAT"
"$make_recording" "$card/$folder/$long_name" --frames 300 >/dev/null
open_recording "E:\\$folder\\$long_name"
sleep 3
# Waits for the box saying the play has finished ($1 seconds at most) and closes it.
play_finished() {
  local box
  box=$(new_window_within "$1" '^Vantrel Player$' "$2") || return 1
  xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
  sleep 0.5
}
# The speed slider's ends, from the keyboard: End is the fastest, Home the slowest.
speed() { click 756 224; sleep 0.3; xdotool key "$1"; sleep 0.3; }
speed End
before=$(visible '^Vantrel Player$')
click 756 136
play_finished 60 "$before" || fail "playing at the fastest speed did not come to 'play finished!'"
echo "played 300 frames at the fastest speed"
speed Home
# Back to the first frame: the recording opened once more.
open_recording "E:\\$folder\\$long_name"
sleep 3
before=$(visible '^Vantrel Player$')
click 756 136
sleep 2
click 756 136   # Pause
sleep 2
[ -z "$(comm -13 <(echo "$before") <(visible '^Vantrel Player$'))" ] || fail "a box showed while paused"
click 756 136   # and on
play_finished 120 "$before" || fail "playing at the slowest speed did not come to 'play finished!'"
echo "played at the slowest speed, paused and resumed"

# Steps back from the end: each capture is the picture of the frame before the last one's.
frame_bytes() {  # frame_bytes RECORDING INDEX: the JPEG of block INDEX
  local length
  length=$(od -An -t u4 -j $((65536 * $2 + 8)) -N 4 "$1" | tr -d ' ')
  dd if="$1" bs=65536 skip="$2" count=1 status=none | dd bs=1 skip=512 count="$length" status=none
}
capture_shown() {  # captures the frame shown; prints the new capture's path
  local count before
  count=$(ls "$card"/capture/*.jpg | wc -l)
  before=$(visible '^Vantrel Player$')
  click 712 261
  for _ in $(seq 50); do
    [ "$(ls "$card"/capture/*.jpg | wc -l)" -gt "$count" ] && break
    sleep 0.2
  done
  new_window_within 1 '^Vantrel Player$' "$before" >/dev/null && xdotool key Return
  ls -t "$card"/capture/*.jpg | head -n 1
}
step_back_and_capture() {  # prints the new capture's path
  sleep 1
  click 708 186
  sleep 1
  capture_shown
}
shot=$(step_back_and_capture)
shown=""
for k in 299 298 297; do cmp -s <(frame_bytes "$card/$folder/$long_name" "$k") "$shot" && shown=$k && break; done
[ -n "$shown" ] || fail "a step back from the end shows none of the last frames"
shot=$(step_back_and_capture)
cmp -s <(frame_bytes "$card/$folder/$long_name" $((shown - 1))) "$shot" ||
  fail "a step back from frame $shown is not frame $((shown - 1))"
echo "step back: frame $shown, then $((shown - 1))"

# The wheel over the picture zooms it: the picture area's pixels change.
picture() { import -display "$DISPLAY" -window root -crop "640x480+$((x + 6))+$((y + menu + 6))" "$1"; }
picture "$card.before.png"
xdotool mousemove "$((x + 330))" "$((y + menu + 250))" click 4 click 4
sleep 1
picture "$card.after.png"
! cmp -s <(convert "$card.before.png" rgb:-) <(convert "$card.after.png" rgb:-) || fail "the wheel did not zoom"
xdotool click --repeat 2 1  # a double-click fits it again
rm -f "$card.before.png" "$card.after.png"
echo "zoomed with the wheel"

# Go to time: Ctrl+G opens its window, the time is typed over the one shown there and
# Return goes; the frame shown then is the one recorded at that time (frame k of the
# recording is at 15:30:12 + k s).
click 700 425  # the main window's own labels: back to it, with nothing changed
sleep 0.5
before=$(visible '')
xdotool key ctrl+g
goto=$(new_window '^Go to time$' "$before") || fail "Ctrl+G did not open the Go to time window"
sleep 1
xdotool key ctrl+a
xdotool type --delay 50 "20100402153212"
xdotool key Return
sleep 2
xdotool key Escape
for _ in $(seq 25); do [ -z "$(visible '^Go to time$')" ] && break; sleep 0.2; done
[ -z "$(visible '^Go to time$')" ] || fail "Escape did not close the Go to time window"
sleep 0.5
shot=$(capture_shown)
cmp -s <(frame_bytes "$card/$folder/$long_name" 120) "$shot" || fail "Go to 2010/04/02 15:32:12 does not show frame 120"
echo "go to time: 2010/04/02 15:32:12 shows frame 120"

# Export video…: From 50, To 80, the name pasted into its field, in a folder named in
# Chinese and with accents on a second drive (f:), and Return. The notice closed, the
# five files are there, and the video's frames, decoded, are the recording's frames 50
# to 80 decoded alike.
target="导出 Vidéo Ü"
clip="clip é 行 50-80"
mkdir "$disk/$target"
click 30 $((-menu / 2))
sleep 1
before=$(visible '')
xdotool key Down Down Down Return  # Time sync, Go to time, Export video…
new_window '^Export video$' "$before" >/dev/null || fail "Export video… did not open its dialog"
sleep 1
xdotool key ctrl+a
xdotool type --delay 50 50
xdotool key Tab ctrl+a
xdotool type --delay 50 80
xdotool key Tab
paste "F:\\$target\\$clip.avi"
before=$(visible '^Vantrel Player$')
xdotool key Return
notice=$(new_window_within 60 '^Vantrel Player$' "$before") || fail "the export's notice did not show"
for ext in avi srt frames.csv sha256 txt; do
  [ -s "$disk/$target/$clip.$ext" ] || fail "the export did not write $clip.$ext in f:\\$target"
done
xdotool windowactivate --sync "$notice" key Return 2>/dev/null || xdotool key Return
# Each decoded frame's SHA-256, one a line; ffmpeg never reads the terminal.
frame_hashes() {
  ffmpeg -nostdin -v error "$@" -map 0:v -f framehash -hash sha256 - | grep -v '^#' | awk -F', *' '{print $NF}'
}
expected=$(for k in $(seq 50 80); do frame_bytes "$card/$folder/$long_name" "$k"; done | frame_hashes -f mjpeg -i -)
exported=$(frame_hashes -i "$disk/$target/$clip.avi" </dev/null)
[ "$(wc -l <<<"$exported")" -eq 31 ] || fail "the video has $(wc -l <<<"$exported") frames, not 31"
[ "$exported" = "$expected" ] || fail "the video's frames are not the recording's frames 50 to 80"
(cd "$disk/$target" && sha256sum -c --quiet "$clip.sha256") || fail "the export's checksums do not hold"
echo "export to f:\\$target\\$clip.avi: 31 frames, each the recording's"

kill "$player_pid"
wait "$player_pid" 2>/dev/null || true
player_pid=""
echo "windows smoke test: passed"
