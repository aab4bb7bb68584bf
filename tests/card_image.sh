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
#   mbr:START_SECTOR      an MBR partition table with one FAT partition from START_SECTOR
#   gpt:START_SECTOR      a GPT (behind its protective MBR) with one partition from START_SECTOR
#   exfat:CLUSTER_KIB:SIZE_KIB  a new exFAT volume over the whole image
# Usage: card_image.sh IMAGE STEP...
set -euo pipefail
export MTOOLS_SKIP_CHECK=1
image=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bits= cluster= size= offset=0 count=0

volume() { echo "$image@@$((offset * 512))"; }

# Writes the little-endian BYTES-byte number VALUE at byte AT of the image.
put() {
  local at=$1 bytes=$2 value=$3 out= i
  for ((i = 0; i < bytes; i++)); do out+=$(printf '\\x%02x' $(((value >> (8 * i)) & 255))); done
  printf "$out" | dd of="$image" bs=1 seek="$at" conv=notrunc status=none
}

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
      mdel -i "$(volume)" "${names[@]}"
      # FAT32 keeps a hint where the next free cluster is; without it the next file is
      # put in the first holes, as on a card whose hint was lost.
      [ "$bits" != 32 ] || put $((offset * 512 + 512 + 492)) 4 0xffffffff ;;
    copy) mcopy -i "$(volume)" "$a" "::$b" ;;
    delete) mdel -i "$(volume)" "::$a" ;;
    unclose)
      base=${a%.*} ext=${a##*.}
      entry=$(printf '%-8s%-3s' "$base" "$ext")
      at=$(grep -obUaF -m1 "$entry" "$image" | head -n1 | cut -d: -f1)
      [ -n "$at" ] || { echo "no folder entry for $a" >&2; exit 1; }
      printf '\0\0\0\0' | dd of="$image" bs=1 seek=$((at + 28)) conv=notrunc status=none ;;
    mbr | gpt)
      truncate -s 256M "$image"
      if [ "$what" = mbr ]; then
        put 450 1 0x0e; put 454 4 "$a"; put 458 4 $((256 * 2048 - a))
      else
        put 450 1 0xee; put 454 4 1; put 458 4 $((256 * 2048 - 1))
        printf 'EFI PART' | dd of="$image" bs=1 seek=512 conv=notrunc status=none
        put 584 8 2; put 592 4 128; put 596 4 128
        put 1024 8 0x4433b9e5ebd0a0a2; put 1032 8 0xc79926b7b668c087  # basic data partition
        put 1056 8 "$a"; put 1064 8 $((256 * 2048 - 34))
      fi
      put 510 2 0xaa55 ;;
    exfat)
      truncate -s $((b * 1024)) "$image"
      mkfs.exfat -c "${a}K" "$image" >/dev/null ;;
    *) echo "unknown step $step" >&2; exit 2 ;;
  esac
done
