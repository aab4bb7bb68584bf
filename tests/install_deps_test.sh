#!/usr/bin/env bash
# tools/install-deps.sh with the package database, the user and apt-get played by
# stand-ins: it installs only what is missing, through sudo when not root, and without
# root or sudo it stops and says what to do instead of failing inside apt-get.
#   install_deps_test.sh INSTALL_DEPS
set -euo pipefail
script=$1
bash=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A folder of stand-ins that is the script's whole PATH. MISSING names the one package
# the database lacks (none when empty), USER_ID is what `id -u` says, and every call of
# apt-get or sudo is written down.
stand_ins() {  # DIR WITH_SUDO
  mkdir -p "$1"
  ln -s "$(command -v cat)" "$1/cat"
  cat >"$1/dpkg-query" <<'EOT'
#!/bin/sh
for last; do :; done
[ "$last" = "$MISSING" ] && exit 1
printf installed
EOT
  printf '#!/bin/sh\necho "$USER_ID"\n' >"$1/id"
  printf '#!/bin/sh\necho "apt-get $*" >>"$CALLS"\n' >"$1/apt-get"
  [ "$2" = yes ] && printf '#!/bin/sh\necho "sudo $1" >>"$CALLS"\n' >"$1/sudo"
  chmod +x "$1"/*
}
stand_ins "$work/with-sudo" yes
stand_ins "$work/no-sudo" no

# missing package | user id | sudo | exit status | first call | a line of the message | why
while IFS='|' read -r missing user sudo status first line why; do
  calls="$work/calls"
  rm -f "$calls"
  touch "$calls"
  got=0
  env -i PATH="$work/$sudo" MISSING="$missing" USER_ID="$user" CALLS="$calls" \
    "$bash" "$script" test >"$work/out" 2>&1 || got=$?
  [ "$got" = "$status" ] || fail "$why: exit status $got, expected $status"
  [ "$(head -n 1 "$calls")" = "$first" ] || fail "$why: first call '$(head -n 1 "$calls")', expected '$first'"
  [ -z "$line" ] || grep -qF -- "$line" "$work/out" || { fail "$why: no '$line' in:"; cat "$work/out"; }
done <<EOT
|1000|no-sudo|0|||nothing missing: nothing installed, no root needed
xvfb|0|no-sudo|0|apt-get update -q|Installing: xvfb|root installs with apt-get itself
xvfb|1000|with-sudo|0|sudo apt-get|Installing: xvfb|a user with sudo installs through it
xvfb|1000|no-sudo|1||These Debian packages are missing: xvfb|neither root nor sudo: names what is missing
xvfb|1000|no-sudo|1||su -c ./test.sh|neither root nor sudo: run the command as root
xvfb|1000|no-sudo|1||apt-get update && apt-get install --no-install-recommends xvfb|neither root nor sudo: what an administrator runs
EOT
if [ "$failures" -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
