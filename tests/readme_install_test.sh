#!/usr/bin/env bash
# Runs the README's Installing commands as written, in a fresh clone of this source: the
# packages, the build with the tests off, the install (into a scratch DESTDIR, so this
# machine's /usr/local stays as it is) and the Debian package, whose file name must be
# the one the README names. Installing that package with apt is the minimal-root test's.
#   readme_install_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
command -v git >/dev/null || { echo "readme install test: git is missing"; exit 77; }
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 ||
  { echo "readme install test skipped: $source_dir is not a git clone"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

git clone --quiet "$source_dir" "$work/clone"
# The commands: the indented lines of the Installing section.
awk '/^## /{inside = ($0 == "## Installing")} inside && /^    [^ ]/' "$work/clone/README.md" |
  sed 's/^    //' >"$work/commands"
[ -s "$work/commands" ] || { echo "FAIL: the README's Installing section has no commands"; exit 1; }

deb=""
while IFS= read -r command; do
  if [[ "$command" == "apt-get install "* ]]; then
    deb=$(awk '{print $3}' <<<"$command")
    echo "(left to the minimal-root test) $command"
    continue
  fi
  echo "\$ $command"
  destdir=()
  [[ "$command" == "cmake --install "* ]] && destdir=("DESTDIR=$work/dest")
  if ! (cd "$work/clone" && env "${destdir[@]}" bash -euo pipefail -c "$command") >"$work/step.log" 2>&1; then
    tail -n 30 "$work/step.log"
    fail "the README's command failed: $command"
    break
  fi
done <"$work/commands"

if [ "$failures" -eq 0 ]; then
  for f in usr/local/bin/vantrel-player usr/local/bin/vantrel-player-launcher \
    usr/local/share/applications/org.vantrel.Player.desktop usr/local/share/man/man1/vantrel-player.1.gz; do
    [ -f "$work/dest/$f" ] || fail "the install did not put $f in place"
  done
  [ -n "$deb" ] || fail "the README names no package to install"
  [ -z "$deb" ] || [ -f "$work/clone/$deb" ] || fail "the README installs $deb, which the build did not make: $(ls "$work/clone/build"/*.deb 2>/dev/null)"
fi
if [ "$failures" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
