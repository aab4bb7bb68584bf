# Fetching Debian source packages through a private apt configuration in a folder of
# the build's own (its own lists and cache), so the machine's configuration is left as
# it is. Sourced by tools/fuzz-libjpeg.sh and tools/windows/build.sh.

# prepare_source_apt DIR [DEB822-NAME]: makes DIR/apt.conf with a deb-src entry for each
# suite the machine's own apt sources use, one line each in DIR/sources.list or, given a
# name, as the deb822 file DIR/sources.list.d/NAME.sources; then reads the suites' lists
# into DIR (log in DIR/update.log).
prepare_source_apt() {
  local apt=$1 deb822=${2:-} suites
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  suites=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' | sort -u)
  # A machine whose package lists were cleaned knows no suites: take the release's own.
  if [ -z "$suites" ]; then
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    suites="http://deb.debian.org/debian $codename main
http://deb.debian.org/debian $codename-updates main
http://security.debian.org/debian-security $codename-security main"
  fi
  : >"$apt/sources.list"
  if [ -n "$deb822" ]; then
    echo "$suites" | while read -r uri suite component; do
      printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$component"
    done >"$apt/sources.list.d/$deb822.sources"
  else
    echo "$suites" | while read -r uri suite component; do echo "deb-src $uri $suite $component"; done >"$apt/sources.list"
  fi
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::sourcelist "$apt/sources.list";
Dir::Etc::sourceparts "$apt/sources.list.d";
Dir::State::lists "$apt/lists";
Dir::Cache "$apt/cache";
Acquire::Languages "none";
APT::Sandbox::User "$(id -un)";
CONF
  APT_CONFIG=$apt/apt.conf apt-get update -q >"$apt/update.log" 2>&1 || { cat "$apt/update.log"; exit 1; }
}

# fetch_source_package WHO DIR INTO NAME VERSION: unpacks the source of NAME at VERSION
# into INTO/NAME-<upstream> through the configuration in DIR (log in INTO/NAME.log). A
# mirror that has moved on no longer has that revision's source: the suite's current
# one is the nearest there is, linked under the same name. WHO starts the messages.
fetch_source_package() {
  local who=$1 apt=$2 into=$3 name=$4 version=$5 upstream found
  upstream=${version#*:}
  upstream=${upstream%-*}
  if ! (cd "$into" && APT_CONFIG=$apt/apt.conf apt-get source -q "$name=$version" >"$into/$name.log" 2>&1); then
    echo "$who: no source of $name $version on the mirror; taking the suite's current one"
    (cd "$into" && APT_CONFIG=$apt/apt.conf apt-get source -q "$name" >>"$into/$name.log" 2>&1) ||
      { cat "$into/$name.log"; exit 1; }
    found=$(ls -d "$into/$name"-*/ 2>/dev/null | head -n 1)
    if [ -n "$found" ] && [ ! -d "$into/$name-$upstream" ]; then ln -sfn "$found" "$into/$name-$upstream"; fi
  fi
  [ -f "$into/$name-$upstream/CMakeLists.txt" ] || { echo "$who: no $name source in $into/$name-$upstream"; exit 1; }
}
