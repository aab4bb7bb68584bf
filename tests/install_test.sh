#!/usr/bin/env bash
# Installs the build into a scratch prefix (with a blank in its name) and checks what a
# desktop finds there: the program and its launcher, a valid desktop entry tied to the
# window, the icon at each theme size, valid AppStream metadata with its screenshot, the
# manual pages, and the recording file type, which makes a recording no longer read as
# MP3 audio (read against the prefix alone, whatever this machine has installed). Then starts the installed launcher to see that
# the player runs in its own folder under the pictures folder, on X11 unless the user
# chose another platform.
#   install_test.sh BUILD_DIR MAKE_RECORDING
set -euo pipefail
build=$1
make_recording=$2
for tool in desktop-file-validate appstreamcli update-mime-database xdg-mime mimetype gio xdg-user-dir identify; do
  command -v "$tool" >/dev/null || { echo "install test: $tool is missing (tools/install-deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$work/scratch prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
id=org.vantrel.Player

# Every file in its place.
for f in bin/vantrel-player bin/vantrel-player-launcher; do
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
[ "$exec_line" = "\"$prefix/bin/vantrel-player-launcher\"" ] || fail "Exec is $exec_line"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the icon $id"
# Tied to the window: the program's X class, and a start the desktop can follow.
grep -q "^StartupWMClass=." "$entry" || fail "the entry has no StartupWMClass (the package test checks it against the window)"
grep -qx "StartupNotify=true" "$entry" || fail "the entry does not ask for start-up notification"
# The program takes no file argument, so the entry offers to open no file type.
! grep -q '^MimeType=' "$entry" || fail "the entry claims a file type the program cannot open from it"

# The metadata: valid without the network, and it launches the entry above.
# The metadata: valid without the network even to the pedantic checks, but for the one
# hint that the ID has capitals, which the entry and every installed name share.
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "appstreamcli rejects the metainfo"; }
if grep -E '^[EWIP]: ' "$work/appstream.log" | grep -v "cid-contains-uppercase-letter"; then
  fail "appstreamcli has remarks on the metainfo"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo names another entry"
! grep -q '<mediatype>' "$metainfo" || fail "metainfo claims a file type the program cannot open from a file manager"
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
for page in vantrel-player vantrel-player-launcher; do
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
EOT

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
printf '#!/bin/sh\necho "$QT_QPA_PLATFORM in $PWD"\n' >"$standin/vantrel-player"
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

if [ "$failures" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
