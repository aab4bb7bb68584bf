#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "export/sha256.h"
#include "recording/header_scan.h"

// What recovery found of one frame block, and where its bytes lay in the source.

enum class FoundHow : std::uint8_t {
  Whole,    // one contiguous run of the source; the picture decodes to its end
  Joined,   // completed from a later cluster; the joined picture decodes to its end
  Partial,  // a good header whose picture could not be completed
};

// A contiguous run of the source that is part of a block.
struct BlockPiece {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
};

struct FoundBlock {
  BlockStamp stamp;
  FoundHow how = FoundHow::Whole;
  std::vector<BlockPiece> pieces;  // in block order; they add up to the block
  Sha256Digest pictureDigest{};     // of the header's length of picture bytes
  // The first half of the SHA-256 of all 65,536 bytes: the same frame found twice.
  std::array<std::uint8_t, 16> blockDigest{};
  std::uint32_t spoolIndex = 0;    // where the block waits until it is written out
};
