# The Wine set-up the Windows programs run in, sourced by test.sh and bench.sh after
# common.sh, with $tree the Windows build's folder: the DLL folders on Wine's path, the
# zip's fonts for Qt's offscreen platform, and a prefix with one Wine server at a time.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# Wine hands the program every variable but Qt's own: WINEQT_X reaches it as QT_X.
winepath=""
for dir in "${dll_folders[@]}"; do winepath+="Z:${dir//\//\\};"; done
export WINEPATH=$winepath WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The offscreen platform reads its fonts from one folder: the ones the zip ships.
mkdir -p "$tree/fonts"
cp "${window_fonts[@]}" "$tree/fonts/"
export WINEQT_QPA_FONTDIR="Z:${tree//\//\\}\\fonts"

# Makes the prefix $1 once. Wine fills in a prefix only when its folder is new, so
# nothing may be put inside it (a drive link) before this.
make_prefix() {
  export WINEPREFIX=$1
  if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    rm -rf "$WINEPREFIX"
    "$wine" wineboot -i >"$tree/wineboot.log" 2>&1 || { cat "$tree/wineboot.log"; exit 1; }
    "$wineserver" -w
  fi
}
# Keeps the prefix's server running until stop_wine.
start_wine() {
  "$wineserver" -p
  # The first program starts Wine's own services, which outlive it holding its output
  # open: started here, away from the output ctest reads.
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
