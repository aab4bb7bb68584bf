#!/bin/bash
# Makes a memory-card image with the real formatting and file tools, without mounting
# anything, step by step as its arguments say:
#   mkfs:BITS:SECTORS_PER_CLUSTER:SIZE_KIB[:OFFSET_SECTORS]  a new FAT12/16/32 volume
#        (into the image at OFFSET_SECTORS, where a partition table made beforehand says)
#   fill:COUNT:BYTES      COUNT small files F0000.. of BYTES random bytes each
#   delete-odd            deletes every other small file: the free space is in holes
#   copy:FILE:NAME        copies FILE onto the card as NAME
#   unclose:NAME          sets NAME's size in its folder entry to 0, as a file never closed
#   delete:NAME           deletes NAME (its clusters freed, its entry marked deleted)
#   format                quick-formats the volume again with the same numbers
# Usage: card_image.sh IMAGE STEP...
set -euo pipefail
export MTOOLS_SKIP_CHECK=1
image=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bits= cluster= size= offset=0 count=0

volume() { echo "$image@@$((offset * 512))"; }

for step in "$@"; do
  IFS=: read -r what a b c d <<<"$step"
  case $what in
    mkfs)
      bits=$a cluster=$b size=$c offset=${d:-0}
      [ -e "$image" ] || truncate -s $(((offset / 2 + size) * 1024)) "$image"
      mkfs.vfat -F "$bits" -s "$cluster" -S 512 --offset="$offset" -i 12345678 "$image" "$size" >/dev/null 2>&1 ;;
    format)
      mkfs.vfat -F "$bits" -s "$cluster" -S 512 --offset="$offset" -i 87654321 "$image" "$size" >/dev/null 2>&1 ;;
    fill)
      count=$a
      mkdir -p "$work/fill"
      for ((i = 0; i < count; i++)); do head -c "$b" /dev/urandom >"$work/fill/$(printf F%04d "$i")"; done
      mcopy -i "$(volume)" "$work"/fill/* ::/ ;;
    delete-odd)
      names=()
      for ((i = 1; i < count; i += 2)); do names+=("::$(printf F%04d "$i")"); done
      mdel -i "$(volume)" "${names[@]}" ;;
    copy) mcopy -i "$(volume)" "$a" "::$b" ;;
    delete) mdel -i "$(volume)" "::$a" ;;
    unclose)
      base=${a%.*} ext=${a##*.}
      entry=$(printf '%-8s%-3s' "$base" "$ext")
      at=$(grep -obUaF -m1 "$entry" "$image" | head -n1 | cut -d: -f1)
      [ -n "$at" ] || { echo "no folder entry for $a" >&2; exit 1; }
      printf '\0\0\0\0' | dd of="$image" bs=1 seek=$((at + 28)) conv=notrunc status=none ;;
    *) echo "unknown step $step" >&2; exit 2 ;;
  esac
done
