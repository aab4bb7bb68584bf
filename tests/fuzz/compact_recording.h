#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The compact form of a recording that fuzz_recording takes: almost every byte is one
// the loader reads or one that decides what it reads, where a real recording is
// mostly padding.
//   byte 0    options: bit 0 no INDEX.CFG, bit 1 the last block is cut after its picture
//   byte 1    the padding byte: fills every block past its header fields and picture
//   byte 2    n, the length of INDEX.CFG (above 64 counts as 64)
//   n bytes   INDEX.CFG
//   then frames to the end of the input, at most kMaxCompactFrames:
//     24 bytes  the header fields as they lie in the block, any values (a length may lie)
//     2 bytes   k, little-endian: how many picture bytes follow (at most 65,024)
//     k bytes   the picture, placed after the 512-byte header
// An input that ends early ends its last frame there.

inline constexpr std::uint8_t kCompactNoIndex = 1;
inline constexpr std::uint8_t kCompactCutLastBlock = 2;
inline constexpr std::size_t kMaxCompactFrames = 16;

// A recording laid out in real 65,536-byte blocks, and its INDEX.CFG.
struct ExpandedRecording {
  bool hasIndex = false;
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> blocks;
};

// Lays the compact input out as the files the player would find.
ExpandedRecording ExpandCompactRecording(const std::uint8_t* data, std::size_t size);

// The compact form of a recording file's bytes and its INDEX.CFG (none when `index`
// is null): each block's picture is its body up to the last byte that is not
// `padding`; a partial block at the end becomes a cut last block. Header bytes past
// the fields are not kept.
std::vector<std::uint8_t> CompactRecording(const std::vector<std::uint8_t>* index,
                                           const std::vector<std::uint8_t>& blocks, std::uint8_t padding);
