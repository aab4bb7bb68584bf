#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "export/sha256.h"

// The strict check of candidate pictures, the pass's costliest step, spread over worker
// threads: the pass hands over, ahead of where it looks, each block whose header and end
// marker already pass the cheap tests, and later asks for the answers in source order.
// The answers are those of checking on the pass's own thread, whatever the threads do.

// What recovery keeps of a block besides its bytes: its picture's SHA-256, and the
// first half of a digest over the whole block that tells the same block found twice.
struct BlockDigests {
  Sha256Digest picture{};
  std::array<std::uint8_t, 16> block{};
};

// The digests of the 65,536-byte `block` whose picture is `pictureLength` bytes.
BlockDigests DigestsOfBlock(const std::uint8_t* block, std::uint32_t pictureLength);

class PictureChecks {
 public:
  // `threads` workers; with 0 or 1 nothing is handed over and each check runs when asked.
  explicit PictureChecks(unsigned threads);
  // Waits for the checks running, then ends the workers.
  ~PictureChecks();
  PictureChecks(const PictureChecks&) = delete;
  PictureChecks& operator=(const PictureChecks&) = delete;

  // True when checks are handed over to workers at all.
  bool handsOver() const { return !m_workers.empty(); }
  // How many checks can wait at once.
  std::size_t capacity() const { return m_checks.size(); }

  // One check to hand over: the block at source offset `offset`, its bytes at `block`,
  // which must stay as they are until its answer is taken or dropped.
  struct Candidate {
    std::uint64_t offset = 0;
    const std::uint8_t* block = nullptr;
    std::uint32_t pictureLength = 0;
  };
  // Hands over the checks of `count` candidates (offsets rising, from one call to the
  // next too), at most the room dropBefore() last told.
  void handOver(const Candidate* candidates, std::size_t count);
  // Whether the picture of the block at `offset` is whole: from the check handed over
  // for that offset, with the block's digests, else checked now (only the picture's
  // bytes are read then). Checks handed over for earlier offsets are dropped.
  bool isWhole(std::uint64_t offset, const std::uint8_t* block, std::uint32_t pictureLength,
               std::optional<BlockDigests>& digests);
  // Drops the checks handed over for offsets before `offset`, waiting for those running
  // (their bytes are about to go); the room then.
  std::size_t dropBefore(std::uint64_t offset);
  // Drops every check handed over, waiting for those running: their bytes are about to go.
  void dropAll();

 private:
  struct Check {
    std::uint64_t offset = 0;
    const std::uint8_t* block = nullptr;
    std::uint32_t pictureLength = 0;
    bool done = false;
    bool whole = false;
    BlockDigests digests;
  };

  void work();
  Check& checkAt(std::uint64_t index) { return m_checks[index % m_checks.size()]; }
  // Drops the oldest check handed over: at once when no worker has claimed it, else once
  // it is done. The lock is held.
  void dropOldest(std::unique_lock<std::mutex>& lock);
  // Waits for the oldest check handed over to be done; the lock is held.
  void waitForOldest(std::unique_lock<std::mutex>& lock);

  std::vector<Check> m_checks;  // a ring, the oldest at m_oldest
  std::mutex m_mutex;
  std::condition_variable m_workToDo;
  std::condition_variable m_checkDone;
  // Guarded by the mutex, each a count since the start: handed over, claimed by a
  // worker, and taken (answered or dropped); taken never passes claimed.
  std::uint64_t m_handedOver = 0;
  std::uint64_t m_claimed = 0;
  std::uint64_t m_oldest = 0;
  // The one check the pass waits for, the only one whose end wakes it.
  std::uint64_t m_awaited = kNoneAwaited;
  static constexpr std::uint64_t kNoneAwaited = ~std::uint64_t{0};
  bool m_quit = false;
  std::vector<std::thread> m_workers;
};
