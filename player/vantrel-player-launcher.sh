#!/bin/sh
# Starts the player from the desktop in a folder of its own under the user's pictures
# folder, made if missing: the player keeps the current frame's picture (tmp.jpg) and
# its captures in the folder it starts in, and that must not be the home folder.
set -eu

# A recording named relative to where the launcher was started is named in full before
# the player moves to its own folder (a file manager names it in full already).
# Past a "--" every argument is a name, even one starting with "-".
names_only=no
for argument in "$@"; do
  shift
  case $names_only:$argument in
    no:--) names_only=yes ;;
    *:/* | no:-* | *:) ;;
    *) argument="$PWD/$argument" ;;
  esac
  set -- "$@" "$argument"
done

pictures=$(xdg-user-dir PICTURES 2>/dev/null || true)
# xdg-user-dir answers with the home folder itself when no pictures folder is set.
if [ -z "$pictures" ] || [ "$pictures" = "$HOME" ] || [ "$pictures" = "$HOME/" ]; then
  pictures="$HOME/Pictures"
fi
folder="$pictures/Vantrel Player"
mkdir -p -- "$folder"
cd -- "$folder"

# The window opens at a fixed place on the screen, which only X11 lets a program choose:
# on a Wayland desktop the player runs through XWayland, unless QT_QPA_PLATFORM is set.
# Wayland itself stays the fallback for a desktop without XWayland.
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb;wayland}
export QT_QPA_PLATFORM
exec "$(dirname -- "$(readlink -f -- "$0")")/vantrel-player" "$@"
