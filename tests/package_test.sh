#!/usr/bin/env bash
# Makes the Debian package (cpack -G DEB), checks its control fields and that it holds
# the same files as `cmake --install`, then unpacks it and runs the smoke test on the
# unpacked program.
#   package_test.sh BUILD_DIR SMOKE_TEST
set -euo pipefail
build=$(cd "$1" && pwd)
smoke=$2
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "package test: $tool is missing (tools/install-deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vantrel-player ] || fail "package name $(field Package)"
depends=$(field Depends)
for needed in libqt6widgets6 libjpeg62-turbo qt6-qpa-plugins; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

# The same files, in the same places, as an install to /usr.
DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
dpkg-deb -x "$deb" "$work/unpacked"
(cd "$work/installed" && find . -type f | sort) >"$work/installed.list"
(cd "$work/unpacked" && find . -type f | sort) >"$work/unpacked.list"
diff "$work/installed.list" "$work/unpacked.list" || fail "the package and the install hold different files"
# The package strips the program; every other file is the same byte for byte.
while read -r f; do
  [ "$f" = ./usr/bin/vantrel-player ] && continue
  cmp -s "$work/installed/$f" "$work/unpacked/$f" || fail "$f differs between the package and the install"
done <"$work/installed.list"
grep -qx 'Exec="/usr/bin/vantrel-player-launcher"' "$work/unpacked/usr/share/applications/org.vantrel.Player.desktop" ||
  fail "the packaged entry does not start /usr/bin/vantrel-player-launcher"

if [ "$failures" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
# The unpacked program, in a real X server; its result is this test's.
status=0
bash "$smoke" "$work/unpacked/usr/bin/vantrel-player" || status=$?
exit "$status"
