#!/usr/bin/env bash
# Makes the Debian package (cpack -G DEB), checks its control fields, that lintian finds
# nothing to say at its default level and that it holds the same files as `cmake
# --install`, then unpacks it and runs the smoke test on the unpacked program, its
# window's class checked against the packaged menu entry.
#   package_test.sh BUILD_DIR SMOKE_TEST
set -euo pipefail
build=$(cd "$1" && pwd)
smoke=$2
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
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
# What a minimal system needs: the libraries (libcrypto for the export's checksums among
# them), the X11 plugin and the fonts the
# windows' texts are drawn in; and the extras a desktop has, recommended.
for needed in libqt6widgets6 libjpeg62-turbo libssl3 qt6-qpa-plugins fonts-dejavu-core fonts-liberation; do
  grep -qw "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
for wanted in fonts-wqy-microhei xdg-utils xdg-user-dirs; do
  grep -qw "$wanted" <<<"$(field Recommends)" || fail "Recommends lacks $wanted: $(field Recommends)"
done
# A packaged release of the program, not a native Debian package, with its home page.
[[ "$(field Version)" =~ ^[0-9.]+-[0-9]+$ ]] || fail "version $(field Version) has no Debian revision"
[[ "$(field Homepage)" == https://* ]] || fail "no home page: '$(field Homepage)'"
# Nothing for lintian to say: no error, no warning (each override in the package says why).
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian has errors or warnings"; }

# The same files, in the same places, as an install to /usr.
DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
dpkg-deb -x "$deb" "$work/unpacked"
(cd "$work/installed" && find . -type f | sort) >"$work/installed.list"
(cd "$work/unpacked" && find . -type f | sort) >"$work/unpacked.list"
diff "$work/installed.list" "$work/unpacked.list" || fail "the package and the install hold different files"
# The package strips the programs; every other file is the same byte for byte.
while read -r f; do
  case $f in ./usr/bin/vantrel-player | ./usr/bin/vantrel-recover | ./usr/bin/vantrel-export) continue ;; esac
  cmp -s "$work/installed/$f" "$work/unpacked/$f" || fail "$f differs between the package and the install"
done <"$work/installed.list"
grep -qx 'Exec=/usr/bin/vantrel-player-launcher %f' "$work/unpacked/usr/share/applications/org.vantrel.Player.desktop" ||
  fail "the packaged entry does not start /usr/bin/vantrel-player-launcher"

if [ "$failures" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
# The unpacked program, in a real X server; its result is this test's.
status=0
bash "$smoke" "$work/unpacked/usr/bin/vantrel-player" "$work/unpacked/usr/share/applications/org.vantrel.Player.desktop" ||
  status=$?
exit "$status"
