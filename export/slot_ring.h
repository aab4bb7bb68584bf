#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The order of work through a small ring of buffers: one producer fills buffer after
// buffer (turn t uses buffer t % size()), and each of a fixed number of stages takes the
// turns in order, each at its own pace. A buffer is filled again only once every stage
// is done with its turn, so no stage ever copies a buffer to keep it. Besides the
// stages, one follower that starts elsewhere may join: while it is behind the ring, the
// turns it asks for are gone (it reads them itself) and the ring never waits for it;
// from the first turn it finds still in the ring, it is a stage like the others. The
// ring holds no data itself: it tells whose turn it is.
class SlotRing {
 public:
  SlotRing(std::size_t slots, std::size_t stages);
  SlotRing(const SlotRing&) = delete;
  SlotRing& operator=(const SlotRing&) = delete;

  std::size_t size() const { return m_slots.size(); }

  // True when turn `turn`'s buffer is free: every stage, and the follower once it has
  // joined, is done with the turn it held before.
  bool freeToFill(std::uint64_t turn) const;
  // Producer: waits until turn `turn`'s buffer is free; false once stopped.
  bool waitToFill(std::uint64_t turn);
  // Producer: turn `turn` is filled; the stages may take it.
  void filled(std::uint64_t turn);
  // Producer: there are no turns from `turns` on; stages that reach it are told so.
  void finish(std::uint64_t turns);

  // A stage: waits until turn `turn` is filled; false at the end or once stopped.
  bool waitToTake(std::uint64_t turn);
  // Stage `stage` is done with turn `turn` (and every turn before it).
  void done(std::size_t stage, std::uint64_t turn);

  enum class Follow { Held, Gone, Ended };
  // Follower: waits until turn `turn` is filled; Held when its buffer still holds it (the
  // buffer then waits for followed, as for any stage), Gone when it is filled again
  // already, Ended when the turn never comes (end, stop).
  Follow follow(std::uint64_t turn);
  // Follower: done with turn `turn`, which follow answered Held.
  void followed(std::uint64_t turn);

  // Wakes everyone waiting; every wait answers false from now on.
  void stop();
  bool stopped() const;

 private:
  struct Slot {
    std::uint64_t turn = 0;  // the turn it holds or is being filled with
    bool full = false;       // that turn is filled
  };
  bool freeFor(std::uint64_t turn) const;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Slot> m_slots;
  std::vector<std::uint64_t> m_doneUpTo;  // each stage: turns before this are done
  std::uint64_t m_filledUpTo = 0;         // turns before this are filled
  std::uint64_t m_followerFrom = UINT64_MAX;  // the first turn the follower held
  std::uint64_t m_followedUpTo = 0;
  std::uint64_t m_end = UINT64_MAX;
  bool m_stopped = false;
};
