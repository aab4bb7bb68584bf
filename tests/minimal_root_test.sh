#!/usr/bin/env bash
# Installs the Debian package with apt into a minimal Debian 12 (debootstrap
# --variant=minbase: nothing but what the package depends on, no recommends), starts the
# player there on an X server of its own and checks what a user of such a system sees:
# the window shown, the time-sync window's clock whole in its window as the root's fonts
# draw it, and a capture written. The minimal root is made once and kept, with apt's
# package lists and downloads, under /var/cache/vantrel-player-tests (or
# $VANTREL_ROOT_CACHE); each run installs into a throwaway layer over it. Where it
# cannot run (not root, no mount namespace, no mirror) it says why and is skipped.
#   minimal_root_test.sh BUILD_DIR MAKE_RECORDING
set -euo pipefail
build=$(cd "$1" && pwd)
make_recording=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
cache=${VANTREL_ROOT_CACHE:-/var/cache/vantrel-player-tests}
mirror=${VANTREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}

skip() { echo "minimal-root test skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "it needs root for debootstrap, chroot and mounts"
for tool in debootstrap chroot unshare mount cpack Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || skip "$tool is missing (tools/install-deps.sh installs it)"
done

# The rest runs in a mount namespace of its own: every mount made below ends with it.
if [ -z "${VANTREL_IN_MOUNT_NAMESPACE:-}" ]; then
  unshare --mount --propagation private true 2>/dev/null || skip "no mount namespace can be made here"
  VANTREL_IN_MOUNT_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

mkdir -p "$cache/apt-archives/partial" "$cache/apt-lists/partial"
exec 9>"$cache/lock"
flock 9  # one run at a time makes or uses the cache
base="$cache/bookworm-minbase"
if [ ! -x "$base/usr/bin/apt-get" ]; then
  echo "making the minimal root $base (once; later runs reuse it)"
  rm -rf "$base.new"
  if ! debootstrap --variant=minbase bookworm "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1; then
    tail -n 5 "$cache/debootstrap.log"
    rm -rf "$base.new"
    skip "debootstrap could not make a minimal Debian 12 from $mirror"
  fi
  mv "$base.new" "$base"
fi

work=$(mktemp -d)
root="$work/root"
xvfb_pid=""
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  for m in "$root/var/lib/apt/lists" "$root/var/cache/apt/archives" "$root/proc" "$root"; do
    if mountpoint -q "$m"; then umount "$m" || umount -l "$m" || true; fi
  done
  # Nothing is removed while anything is still mounted inside: it could be the cache.
  if grep -q " $work/" /proc/self/mounts; then echo "left $work behind: still mounted"; else rm -rf "$work"; fi
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The package, as the package test makes it.
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package, found: ${debs[*]}"; exit 1; }

# A writable layer over the cached root, so the cache stays as debootstrap made it.
mkdir -p "$root" "$work/upper" "$work/overlay-work"
if ! mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/overlay-work" "$root" 2>/dev/null; then
  cp -a "$base/." "$root/"  # no overlay file system here: a copy
fi
mount -t proc proc "$root/proc"
mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
mount --bind "$cache/apt-lists" "$root/var/lib/apt/lists"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "${debs[0]}" "$root/tmp/vantrel-player.deb"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
if ! in_root apt-get update -q >"$work/apt.log" 2>&1; then
  tail -n 5 "$work/apt.log"
  skip "apt in the minimal root cannot reach $mirror"
fi
in_root apt-get install -y -q --no-install-recommends /tmp/vantrel-player.deb >>"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; echo "FAIL: apt cannot install the package into the minimal root"; exit 1; }
echo "installed into the minimal root: $(in_root dpkg-query -W -f '${Package} ${Version}' vantrel-player)"

# The player in the root, on an X server outside it (the root shares this network
# namespace, so it reaches the server's abstract socket).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
start="$root/root/start"
mkdir -p "$start"
"$make_recording" "$start/VIDEO01.DAT" --frames 5 >/dev/null
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$DISPLAY" sh -c 'cd /root/start && exec vantrel-player' \
  >"$work/player.log" 2>&1 &
player_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vantrel Player$' | head -n 1 || true)
[ -n "$window" ] || { cat "$work/player.log"; echo "FAIL: no window titled 'Vantrel Player'"; exit 1; }
echo "window shown: $(xwininfo -id "$window" | awk '/Width:|Height:/ {printf "%s ", $2}')"

# The time-sync window, from the menu: Other functions, then its first item, Sync time.
width_of() { xwininfo -id "$1" | awk '/Width:/ {print $2}'; }
# (The window takes clicks once it has drawn itself: the first ones may go unseen.) The
# menu is found by the class the program gives its windows, the one its entry names.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/org.vantrel.Player.desktop")
menu=""
for _ in $(seq 10); do
  xdotool mousemove --window "$window" 50 9 click 1
  for _ in $(seq 10); do
    for id in $(xdotool search --onlyvisible --class "$wm_class" 2>/dev/null); do
      [ "$id" != "$window" ] && [ "$(xdotool getwindowname "$id")" != "Vantrel Player" ] && menu=$id
    done
    [ -n "$menu" ] && break 2
    sleep 0.1
  done
done
[ -n "$menu" ] && xdotool mousemove --window "$menu" 30 12 click 1
sync=""
for _ in $(seq 50); do
  for id in $(xdotool search --onlyvisible --name '^Vantrel Player$'); do
    [ "$id" != "$window" ] && sync=$id
  done
  [ -n "$sync" ] && break
  sleep 0.1
done
if [ -z "$sync" ]; then
  fail "the time-sync window did not open"
else
  # The clock's teal text, found in the window's top 80 rows: it must end before the
  # window's right edge, where a font too wide for it is cut off.
  sync_width=$(width_of "$sync")
  box=""
  for _ in $(seq 30); do  # the clock is set at the window's first tick
    import -display "$DISPLAY" -window "$sync" "$work/sync.png"
    box=$(convert "$work/sync.png" -crop "${sync_width}x80+0+0" +repage -fuzz 15% \
      -fill black +opaque 'rgb(0,128,128)' -fill white -opaque 'rgb(0,128,128)' -format '%@' info:)
    [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 100 ] && break
    sleep 0.2
  done
  echo "clock text drawn at $box in a window ${sync_width} wide"
  if [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    ink_end=$((BASH_REMATCH[1] + BASH_REMATCH[3]))
    [ "${BASH_REMATCH[1]}" -gt 100 ] || fail "the clock shows no text"
    [ "$ink_end" -le $((sync_width - 4)) ] || fail "the clock's text runs to the window's edge: cut off"
  else
    fail "no clock text found"
  fi
  xdotool windowunmap "$sync"
fi

# A capture: open the recording through Load File's dialog, then press Capture.
xdotool windowfocus --sync "$window" key ctrl+o
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1 || true)
if [ -z "$dialog" ]; then
  fail "Ctrl+O opened no file dialog"
else
  xdotool windowfocus --sync "$dialog" type --delay 5 /root/start/VIDEO01.DAT
  xdotool key Return
  for _ in $(seq 50); do xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done
  sleep 0.5
  xdotool mousemove --window "$window" 712 280 click 1  # Capture, below the menu bar
  for _ in $(seq 50); do compgen -G "$start/capture/*.jpg" >/dev/null && break; sleep 0.1; done
  if compgen -G "$start/capture/*.jpg" >/dev/null; then
    echo "capture written: $(cd "$start/capture" && ls ./*.jpg)"
  else
    fail "no capture written in the minimal root"
  fi
fi

if [ "$failures" -ne 0 ]; then cat "$work/player.log"; echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
