#pragma once

#include <cstdint>

// What a recovery tells as it goes, and what it counted at the end.

struct RecoveryCounts {
  std::uint64_t whole = 0;
  std::uint64_t joined = 0;
  std::uint64_t partial = 0;
  std::uint64_t duplicatesDropped = 0;
  std::uint64_t recordings = 0;
  std::uint64_t blocksWritten = 0;
};

enum class RecoveryPhase { Reading, Writing };

struct RecoveryProgress {
  RecoveryPhase phase = RecoveryPhase::Reading;
  std::uint64_t done = 0;   // bytes of the source read, or blocks written
  std::uint64_t total = 0;  // the source's size, or the blocks to write
  std::uint64_t framesFound = 0;
};
