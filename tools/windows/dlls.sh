#!/usr/bin/env bash
# Copies into FOLDER every DLL the given Windows binaries load, and the DLLs those load,
# found by following their import tables; DLLs of Windows itself are left out (they are
# in none of the folders searched).   Usage: tools/windows/dlls.sh FOLDER BINARY...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
folder=$1
shift
declare -A seen=()
queue=("$@")
while [ ${#queue[@]} -gt 0 ]; do
  binary=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${dll_folders[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$folder/"
        queue+=("$dir/$dll")
        break
      fi
    done
  done < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done
