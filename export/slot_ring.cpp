/*
 * Keeps the producer, the stages and the follower in step through counters under one mutex.
 * Progress is stored as one past the latest turn, so zero means none yet. A change wakes every
 * waiter through one shared condition variable, and each waiter tests its own condition again
 * under the lock.
 */
#include "export/slot_ring.h"

#include <algorithm>

SlotRing::SlotRing(std::size_t slots, std::size_t stages) : m_slots(slots), m_doneUpTo(stages, 0) {}

bool SlotRing::freeFor(std::uint64_t turn) const {
  if (turn < m_slots.size()) return true;
  // With 4 slots, turn 6 reuses turn 2's buffer, so every stage's count must be at least 3.
  // Smaller turns returned above, so this cannot wrap.
  const std::uint64_t previous = turn - m_slots.size();
  if (previous >= m_followerFrom && m_followedUpTo <= previous) return false;
  return std::all_of(m_doneUpTo.begin(), m_doneUpTo.end(), [previous](std::uint64_t done) { return done > previous; });
}

bool SlotRing::freeToFill(std::uint64_t turn) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return freeFor(turn);
}

bool SlotRing::waitToFill(std::uint64_t turn) {
  std::unique_lock<std::mutex> lock(m_mutex);
  Slot& slot = m_slots[turn % m_slots.size()];
  m_changed.wait(lock, [&] { return m_stopped || freeFor(turn); });
  if (m_stopped) return false;
  slot.turn = turn;
  slot.full = false;
  return true;
}

void SlotRing::filled(std::uint64_t turn) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_slots[turn % m_slots.size()].full = true;
    m_filledUpTo = turn + 1;
  }
  m_changed.notify_all();
}

void SlotRing::finish(std::uint64_t turns) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_end = turns;
  }
  m_changed.notify_all();
}

bool SlotRing::waitToTake(std::uint64_t turn) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Turns filled before the end are still handed out: with an end of 5, turn 4 is taken and turn 5
  // answers false.
  m_changed.wait(lock, [&] { return m_stopped || m_filledUpTo > turn || turn >= m_end; });
  return !m_stopped && m_filledUpTo > turn;
}

void SlotRing::done(std::size_t stage, std::uint64_t turn) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_doneUpTo[stage] = std::max(m_doneUpTo[stage], turn + 1);
  }
  m_changed.notify_all();
}

SlotRing::Follow SlotRing::follow(std::uint64_t turn) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_stopped || m_filledUpTo > turn || turn >= m_end; });
  if (m_stopped || m_filledUpTo <= turn) return Follow::Ended;
  const Slot& slot = m_slots[turn % m_slots.size()];
  // waitToFill renumbers the slot before its refill, so a turn being overwritten is Gone too.
  if (slot.turn != turn || !slot.full) return Follow::Gone;
  // Set under the lock that checked the slot, so the producer cannot claim the buffer in between.
  m_followerFrom = std::min(m_followerFrom, turn);
  return Follow::Held;
}

void SlotRing::followed(std::uint64_t turn) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_followedUpTo = std::max(m_followedUpTo, turn + 1);
  }
  m_changed.notify_all();
}

void SlotRing::stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
  }
  m_changed.notify_all();
}

bool SlotRing::stopped() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_stopped;
}
