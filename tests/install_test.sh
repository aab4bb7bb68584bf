#!/usr/bin/env bash
# Installs the build into a scratch prefix (with a blank in its name) and checks what a
# desktop finds there: the program and its launcher, a valid desktop entry tied to the
# window, the icon at each theme size, valid AppStream metadata with its screenshot, the
# manual pages, and the recording file type, which makes a recording no longer read as
# MP3 audio (read against the prefix alone, whatever this machine has installed), while
# real MP3 audio stays audio. Then opens a recording with xdg-open in an X server, as a
# file manager does, and sees its frame 0 in the player. Then starts the installed launcher to see that
# the player runs in its own folder under the pictures folder, on X11 unless the user
# chose another platform.
#   install_test.sh BUILD_DIR MAKE_RECORDING
set -euo pipefail
build=$1
make_recording=$2
for tool in desktop-file-validate appstreamcli update-mime-database update-desktop-database xdg-mime xdg-open mimetype \
  gio xdg-user-dir identify convert import ffmpeg Xvfb xdotool xwininfo setsid; do
  command -v "$tool" >/dev/null || { echo "install test: $tool is missing (tools/install-deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
player_pid=""
open_group=""
xvfb_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  [ -n "$open_group" ] && kill -- "-$open_group" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$work/scratch prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
id=org.vantrel.Player

# Every file in its place.
for f in bin/vantrel-player bin/vantrel-player-launcher bin/vantrel-recover bin/vantrel-export; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
entry="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for f in "$entry" "$metainfo" "$prefix/share/mime/packages/$id.xml"; do
  [ -f "$f" ] || fail "${f#"$prefix/"} is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [ ! -f "$icon" ]; then fail "no ${size}x${size} icon"; continue; fi
  got=$(identify -format '%wx%h %m' "$icon")
  [ "$got" = "${size}x${size} PNG" ] || fail "the ${size}x${size} icon is $got"
done

# The desktop entry: valid, and its command is the installed launcher.
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "\"$prefix/bin/vantrel-player-launcher\" %f" ] || fail "Exec is $exec_line"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the icon $id"
# Tied to the window: the program's X class, and a start the desktop can follow.
grep -q "^StartupWMClass=." "$entry" || fail "the entry has no StartupWMClass (the package test checks it against the window)"
grep -qx "StartupNotify=true" "$entry" || fail "the entry does not ask for start-up notification"
# The entry opens recordings: the one file type it claims is the package's own.
mime_line=$(sed -n 's/^MimeType=//p' "$entry")
[ "$mime_line" = "application/x-vantrel-recording;" ] || fail "the entry claims the file types '$mime_line'"

# The metadata: valid without the network, and it launches the entry above.
# The metadata: valid without the network even to the pedantic checks, but for the one
# hint that the ID has capitals, which the entry and every installed name share.
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "appstreamcli rejects the metainfo"; }
if grep -E '^[EWIP]: ' "$work/appstream.log" | grep -v "cid-contains-uppercase-letter"; then
  fail "appstreamcli has remarks on the metainfo"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo names another entry"
[ "$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo")" = application/x-vantrel-recording ] ||
  fail "metainfo does not name the recordings' file type as the one it opens"
grep -q '<url type="homepage">https://' "$metainfo" || fail "metainfo has no home page"
# The screenshot: the real window, made at build time and installed beside the metainfo's
# reference to its published copy.
shot="$prefix/share/vantrel-player/screenshots/main-window.png"
if [ -f "$shot" ]; then
  got=$(identify -format '%w %m' "$shot")
  [ "$got" = "860 PNG" ] || fail "the screenshot is $got, not the 860-pixel-wide window as PNG"
else
  fail "no screenshot installed"
fi
grep -q '<image type="source">https://.*/main-window.png</image>' "$metainfo" || fail "metainfo does not show the screenshot"
# The manual pages, one for each command.
for page in vantrel-player vantrel-player-launcher vantrel-recover vantrel-export; do
  [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done

# The file type, as a plain desktop (xdg-mime through the shared database) and as GNOME
# (GLib, which sniffs the first 4 KiB only) read it.
update-mime-database "$prefix/share/mime" 2>"$work/mime.log"  # (it notes the scratch folder is not searched)
grep -q '<comment>Vantrel recording</comment>' "$prefix/share/mime/application/x-vantrel-recording.xml" ||
  fail "the type's name is not \"Vantrel recording\""
type_of() {  # DATA_DIRS DESKTOP FILE
  XDG_DATA_DIRS=$1 XDG_DATA_HOME="$work/no-user-data" XDG_CURRENT_DESKTOP=$2 xdg-mime query filetype "$3" 2>/dev/null
}
samples="$work/samples"
mkdir -p "$samples"
"$make_recording" "$samples/VIDEO01.DAT" --frames 3 >/dev/null
"$make_recording" "$samples/record.tag" --frames 2 --no-index >/dev/null
"$make_recording" "$samples/ONE.DAT" --frames 1 --no-index >/dev/null
"$make_recording" "$samples/BADFIRST.DAT" --frames 3 --damage 0:notjpeg --no-index >/dev/null
printf 'notes about a recording\n' >"$samples/NOTES.DAT"
# An MP3 frame header, then filler: what plain MP3 audio looks like at its start.
{ printf '\xff\xfb\x90\x64'; head -c 70000 /dev/zero | tr '\0' 'U'; } >"$samples/SONG.DAT"
# Real MP3 audio, as an encoder writes it with no tag before its first frame: it starts
# with the bytes a recording starts with, under its own name and under a recording's.
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=5 -c:a libmp3lame -b:a 128k -id3v2_version 0 \
  -write_id3v1 0 -write_xing 0 -f mp3 "$samples/song.mp3"
[ "$(head -c 2 "$samples/song.mp3" | od -An -tx1 | tr -d ' ')" = fffb ] || fail "the encoded MP3 does not start as a recording does"
cp "$samples/song.mp3" "$samples/ENCODED.DAT"

# The rest of the desktop's types, from the system's own definitions, in a database of
# this test's own: the prefix's type is then the only one of its kind, whether or not the
# player is also installed on this machine.
base="$work/base"
mkdir -p "$base/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$base/mime/packages/"
update-mime-database "$base/mime" 2>>"$work/mime.log"
# Without the installed type a recording reads as MP3 audio, the fault this type mends.
before=$(type_of "$base" "" "$samples/VIDEO01.DAT")
[ "$before" = audio/mpeg ] || fail "without the type a recording reads as $before, not as MP3 audio"
recording=application/x-vantrel-recording
# file | plain desktop | GNOME | why
while IFS='|' read -r name plain gnome why; do
  for desktop in "" GNOME; do
    want=$plain
    [ -n "$desktop" ] && want=$gnome
    got=$(type_of "$prefix/share:$base" "$desktop" "$samples/$name")
    [ "$got" = "$want" ] || fail "$why: $name reads as $got on desktop '${desktop:-plain}', expected $want"
  done
done <<EOT
VIDEO01.DAT|$recording|$recording|a recording
record.tag|$recording|$recording|a record file, whatever its name
ONE.DAT|$recording|$recording|a one-frame recording: its picture right after the header
BADFIRST.DAT|$recording|audio/mpeg|a damaged first picture: only the second block tells, beyond GLib's 4 KiB
NOTES.DAT|text/plain|text/plain|a .DAT file that is no recording
SONG.DAT|audio/mpeg|audio/mpeg|MP3 audio, named .DAT, stays MP3 audio
song.mp3|audio/mpeg|audio/mpeg|encoded MP3 audio stays MP3 audio
ENCODED.DAT|audio/mpeg|audio/mpeg|encoded MP3 audio, named .DAT, stays MP3 audio
EOT

# A double-click in a file manager, as xdg-open does it on a plain X11 desktop: the file's
# type from the prefix's database, the entry that claims it, its command with the file for
# %f; the player then shows the recording's frame 0. (xdg-open splits an entry's command
# and the data folders at blanks, so this second prefix has none in its name.)
open_prefix="$work/open-prefix"
cmake --install "$build" --prefix "$open_prefix" >>"$work/install.log"
update-mime-database "$open_prefix/share/mime" 2>>"$work/mime.log"
update-desktop-database "$open_prefix/share/applications"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=":$(head -n 1 "$work/display")"
home="$work/home-open"
mkdir -p "$home"
opened="$samples/VIDEO01.DAT"
[ "$(type_of "$open_prefix/share:$base" "" "$opened")" = "$recording" ] || fail "the second prefix does not know recordings"
(cd "$home" && exec env -u QT_QPA_PLATFORM -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u BROWSER HOME="$home" \
  XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS="$open_prefix/share:$base" \
  DISPLAY="$display" setsid xdg-open "$opened") >"$work/xdg-open.log" 2>&1 &
open_group=$!
window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Vantrel Player$' | head -n 1 || true)
shown="$home/Pictures/Vantrel Player/tmp.jpg"
if [ -z "$window" ]; then
  cat "$work/xdg-open.log"
  fail "xdg-open on a recording started no player window"
else
  # The picture the player wrote for the frame it shows is frame 0's, byte for byte: the
  # bytes right after the first block's header.
  frame0=no
  for _ in $(seq 50); do
    if [ -s "$shown" ] && cmp -s "$shown" <(tail -c +513 "$opened" | head -c "$(stat -c %s "$shown")"); then
      frame0=yes
      break
    fi
    sleep 0.1
  done
  [ "$frame0" = yes ] || fail "the player opened by xdg-open did not load the recording's frame 0"
  # And the picture area shows it: the middle of the area, where the splash is a dark-blue
  # field, in frame 0's colours (a mean over a square, so a decoder's rounding does not count).
  info=$(DISPLAY=$display xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  left=$((x + 6 + 220))
  top=$((y + 6 + h - 561 + 140))
  mean() { convert "$1" -crop "200x200+$2+$3" +repage -resize '1x1!' -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]\n' info:; }
  read -r want_r want_g want_b < <(convert "$shown" -sample '640x480!' png:- | mean png:- 220 140)
  match=no
  for _ in $(seq 20); do
    DISPLAY=$display import -window root "$work/opened.png"
    read -r r g b < <(mean "$work/opened.png" "$left" "$top")
    if [ $(( (r - want_r) * (r - want_r) + (g - want_g) * (g - want_g) + (b - want_b) * (b - want_b) )) -le 108 ]; then
      match=yes
      break
    fi
    sleep 0.25
  done
  [ "$match" = yes ] || fail "the picture area shows ($r,$g,$b), not frame 0's ($want_r,$want_g,$want_b)"
fi
kill -- "-$open_group" 2>/dev/null || true
wait "$open_group" 2>/dev/null || true
open_group=""
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

# The launcher: the player starts in "Vantrel Player" under the pictures folder, made if
# missing, and leaves nothing in the home folder.
launch_and_find_capture() {  # HOME EXPECTED_FOLDER
  (cd "$1" && HOME=$1 XDG_CONFIG_HOME="$1/.config" QT_QPA_PLATFORM=offscreen \
    exec "$prefix/bin/vantrel-player-launcher") >"$work/launcher.log" 2>&1 &
  player_pid=$!
  local found=0
  for _ in $(seq 200); do
    [ -d "$2/capture" ] && { found=1; break; }
    kill -0 "$player_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$player_pid" 2>/dev/null || true
  wait "$player_pid" 2>/dev/null || true
  player_pid=""
  [ "$found" -eq 1 ] || { cat "$work/launcher.log"; return 1; }
}
# (xdg-user-dir itself cannot read a configuration under a folder name with a blank.)
home="$work/home-one"
mkdir -p "$home/.config"
printf 'XDG_PICTURES_DIR="$HOME/Bilder"\n' >"$home/.config/user-dirs.dirs"
launch_and_find_capture "$home" "$home/Bilder/Vantrel Player" || fail "the player did not start in Bilder/Vantrel Player"
[ ! -e "$home/capture" ] && [ ! -e "$home/tmp.jpg" ] || fail "the player wrote into the home folder"

home="$work/home two"  # no pictures folder set: ~/Pictures, made
mkdir -p "$home"
launch_and_find_capture "$home" "$home/Pictures/Vantrel Player" || fail "the player did not start in Pictures/Vantrel Player"
[ ! -e "$home/capture" ] || fail "the player wrote into the home folder"

# The platform the launcher starts the player on: X11 (XWayland on a Wayland desktop)
# unless the user has chosen one. A stand-in beside the launcher tells what it was given.
standin="$work/standin"
mkdir -p "$standin" "$work/home-three"
cp "$prefix/bin/vantrel-player-launcher" "$standin/"
printf '#!/bin/sh\necho "$QT_QPA_PLATFORM in $PWD"\nfor a in "$@"; do echo "[$a]"; done\n' >"$standin/vantrel-player"
chmod +x "$standin/vantrel-player"
# QT_QPA_PLATFORM given | what the player gets | why
while IFS='|' read -r given want why; do
  if [ "$given" = unset ]; then platform=(-u QT_QPA_PLATFORM); else platform=("QT_QPA_PLATFORM=$given"); fi
  got=$(env "${platform[@]}" HOME="$work/home-three" XDG_CONFIG_HOME="$work/home-three/.config" \
    WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland "$standin/vantrel-player-launcher")
  [ "$got" = "$want in $work/home-three/Pictures/Vantrel Player" ] || fail "$why: the player got '$got', expected $want"
done <<EOT
unset|xcb;wayland|nothing chosen: X11 through XWayland, else Wayland
|xcb;wayland|set but empty counts as nothing chosen
wayland|wayland|the user's choice of Wayland stands
offscreen|offscreen|any other choice stands too
EOT

# The file it is given reaches the player named in full, as it was meant from where the
# launcher started, though the player starts elsewhere.
got=$(cd "$work" && QT_QPA_PLATFORM=offscreen HOME="$work/home-three" XDG_CONFIG_HOME="$work/home-three/.config" \
  "$standin/vantrel-player-launcher" "samples/VIDEO01.DAT" "/abs/ONE.DAT" -- "-dash.DAT" | tail -n +2 | tr '\n' ' ')
[ "$got" = "[$work/samples/VIDEO01.DAT] [/abs/ONE.DAT] [--] [$work/-dash.DAT] " ] ||
  fail "the launcher hands the player '$got'"

if [ "$failures" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
