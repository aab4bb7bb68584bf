/*
 * The pass writes candidates into a ring of slots at one end, workers claim them in the same
 * order, and the pass takes or drops the answers at the other end. Three rising counts under one
 * mutex mark these places, and a count modulo the ring's size gives the slot. The checks
 * themselves run without the lock, on bytes the caller still owns. With one thread or none the
 * ring is empty and isWhole() checks on the spot.
 */
#include "salvage/picture_checks.h"

#include <algorithm>

#include "recording/recording_format.h"
#include "salvage/frame_check.h"

namespace {

// Checks waiting or running per worker: enough that none waits for the pass while the
// pass is held up (a slow read, a join, a time without a processor on a busy machine).
constexpr std::size_t kChecksPerWorker = 8;

bool CheckBlock(const std::uint8_t* block, std::uint32_t pictureLength, BlockDigests& digests) {
  if (!PictureIsWhole(block + kFrameHeaderSize, pictureLength)) return false;
  digests = DigestsOfBlock(block, pictureLength);
  return true;
}

}  // namespace

BlockDigests DigestsOfBlock(const std::uint8_t* block, std::uint32_t pictureLength) {
  BlockDigests digests;
  // The picture must end within the block: were pictureEnd past kFrameBlockSize, the unsigned
  // subtraction below would wrap to a huge length.
  const std::size_t pictureEnd = kFrameHeaderSize + pictureLength;
  digests.picture = Sha256Of(block + kFrameHeaderSize, pictureLength);
  // The block's identity from its header, its picture's digest and the rest: every byte
  // is hashed once.
  Sha256 whole;
  whole.update(block, kFrameHeaderSize);
  whole.update(digests.picture.data(), digests.picture.size());
  whole.update(block + pictureEnd, kFrameBlockSize - pictureEnd);
  const Sha256Digest digest = whole.finish();
  std::copy(digest.begin(), digest.begin() + digests.block.size(), digests.block.begin());
  return digests;
}

PictureChecks::PictureChecks(unsigned threads) {
  if (threads <= 1) return;
  m_checks.resize(threads * kChecksPerWorker);
  for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { work(); });
}

PictureChecks::~PictureChecks() {
  dropAll();
  {
    // The flag is set under the mutex so that a worker between its test and its sleep cannot miss
    // the wake-up.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_workToDo.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void PictureChecks::work() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_workToDo.wait(lock, [&] { return m_quit || m_claimed < m_handedOver; });
    if (m_quit) return;
    // The slot stays valid after the unlock: it is not filled again until taken, and a claimed
    // check is not taken before it is done.
    const std::uint64_t index = m_claimed++;
    Check& check = checkAt(index);
    const std::uint8_t* block = check.block;
    const std::uint32_t length = check.pictureLength;
    lock.unlock();
    BlockDigests digests;
    const bool whole = CheckBlock(block, length, digests);
    lock.lock();
    check.whole = whole;
    check.digests = digests;
    check.done = true;
    if (index == m_awaited) m_checkDone.notify_one();
  }
}

void PictureChecks::handOver(const Candidate* candidates, std::size_t count) {
  if (count == 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < count; ++i) {
      Check& check = checkAt(m_handedOver++);
      // Clears the done flag of the slot's last use, which would otherwise pass off an old answer
      // as this block's.
      check = Check{};
      check.offset = candidates[i].offset;
      check.block = candidates[i].block;
      check.pictureLength = candidates[i].pictureLength;
    }
  }
  if (count == 1) {
    m_workToDo.notify_one();
  } else {
    m_workToDo.notify_all();
  }
}

void PictureChecks::waitForOldest(std::unique_lock<std::mutex>& lock) {
  const Check& check = checkAt(m_oldest);
  if (check.done) return;
  // Set under the lock that the wait then releases, so the worker finishing this check sees it and
  // wakes the pass.
  m_awaited = m_oldest;
  m_checkDone.wait(lock, [&] { return check.done; });
  m_awaited = kNoneAwaited;
}

void PictureChecks::dropOldest(std::unique_lock<std::mutex>& lock) {
  // Moving the claim past the check keeps workers off it: with both counts at 5, both become 6 and
  // the next claim is check 6.
  if (m_oldest == m_claimed) {
    ++m_claimed;  // never run
  } else {
    waitForOldest(lock);
  }
  ++m_oldest;
}

bool PictureChecks::isWhole(std::uint64_t offset, const std::uint8_t* block, std::uint32_t pictureLength,
                            std::optional<BlockDigests>& digests) {
  if (!m_workers.empty()) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_oldest < m_handedOver && checkAt(m_oldest).offset < offset) dropOldest(lock);
    // A check for a later offset stays in the ring for its own turn.
    if (m_oldest < m_handedOver && checkAt(m_oldest).offset == offset) {
      waitForOldest(lock);
      const Check& check = checkAt(m_oldest);
      const bool whole = check.whole;
      if (whole) digests = check.digests;
      ++m_oldest;
      return whole;
    }
  }
  // This path leaves digests as the caller passed it.
  return PictureIsWhole(block + kFrameHeaderSize, pictureLength);
}

std::size_t PictureChecks::dropBefore(std::uint64_t offset) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_oldest < m_handedOver && checkAt(m_oldest).offset < offset) dropOldest(lock);
  // With 128 slots, 130 handed over and 10 taken, 120 are in use and 8 are free.
  return m_checks.size() - static_cast<std::size_t>(m_handedOver - m_oldest);
}

void PictureChecks::dropAll() { dropBefore(~std::uint64_t{0}); }
