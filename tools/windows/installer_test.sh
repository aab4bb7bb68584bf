#!/usr/bin/env bash
# The installer under Wine, as a user without administrator rights runs it: a silent
# install puts the program under %LOCALAPPDATA%\Programs\Vantrel Player with its
# Start-menu entry and its "Open with" entries, the installed program starts and shows
# its window, and the silent uninstall leaves nothing of what was installed. Run by
# tools/windows/test.sh with WINEPREFIX and DISPLAY set and a Wine server running.
#   installer_test.sh SETUP_EXE ZIP_FOLDER
set -euo pipefail
setup=$1
zip_folder=$2
wine=/usr/lib/wine/wine64
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v -x -e Public | head -n 1)
home="$WINEPREFIX/drive_c/users/$user"
installed="$home/AppData/Local/Programs/Vantrel Player"
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vantrel Player.lnk"
player_pid=""
cleanup() { [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true; }
trap cleanup EXIT
fail() {
  echo "windows installer test: $*"
  exit 1
}
# Waits until the command "$@" succeeds, for at most 30 s.
until_true() {
  for _ in $(seq 150); do "$@" && return 0; sleep 0.2; done
  return 1
}
registry() { "$wine" reg query "$1" ${2:+/v "$2"} >/dev/null 2>&1; }

"$wine" "$setup" /S || fail "the silent install failed"
until_true test -f "$installed/uninstall.exe" || fail "nothing installed under $installed"
# Every file of the zip, byte for byte.
(cd "$zip_folder" && find . -type f) | while read -r file; do
  cmp -s "$zip_folder/$file" "$installed/$file" || fail "$file is not installed as the zip has it"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
[ -d "$home/Pictures/Vantrel Player" ] || fail "no start folder under Pictures"
registry 'HKCU\Software\Classes\.DAT\OpenWithProgids' VantrelPlayer.Recording || fail "not under Open with for .DAT"
registry 'HKCU\Software\Classes\.tag\OpenWithProgids' VantrelPlayer.Recording || fail "not under Open with for .tag"
# Never the default program for them.
"$wine" reg query 'HKCU\Software\Classes\.DAT' /ve 2>/dev/null | grep -q VantrelPlayer && fail ".DAT made the player's"
registry 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel Player' UninstallString ||
  fail "no entry under Settings > Apps"
echo "installed: $(cd "$installed" && find . -type f | wc -l) files"

# The installed program starts and shows its window.
before=$(xdotool search --onlyvisible --name '^Vantrel Player$' 2>/dev/null | sort || true)
(cd "$home/Pictures/Vantrel Player" && exec "$wine" "$installed/vantrel-player.exe") >/dev/null 2>&1 &
player_pid=$!
shown() { [ -n "$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '^Vantrel Player$' 2>/dev/null | sort))" ]; }
until_true shown || fail "the installed program showed no window"
kill "$player_pid"
wait "$player_pid" 2>/dev/null || true
player_pid=""
echo "the installed program started"

# Uninstalled: nothing of it is left, what the user put under Pictures stays.
"$wine" "$installed/uninstall.exe" /S || fail "the silent uninstall failed"
# The uninstaller runs from a copy of itself and removes its entry under Settings > Apps last.
gone() { ! registry 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel Player' UninstallString; }
until_true gone || fail "the uninstall did not finish"
[ ! -e "$installed" ] || fail "left behind: $(cd "$installed" && find . | head)"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is left"
[ ! -e "$home/Pictures/Vantrel Player" ] || fail "the start folder is left: $(find "$home/Pictures/Vantrel Player")"
for key in 'HKCU\Software\Classes\VantrelPlayer.Recording' 'HKCU\Software\Classes\Applications\vantrel-player.exe' \
  'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel Player'; do
  registry "$key" && fail "the registry key $key is left"
done
registry 'HKCU\Software\Classes\.DAT\OpenWithProgids' VantrelPlayer.Recording && fail "Open with for .DAT is left"
echo "windows installer test: passed"
