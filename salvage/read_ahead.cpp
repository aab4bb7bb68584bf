/*
 * One thread fills the ring's slots from the stream, a second hashes them in the same order, and
 * the caller takes and gives back the same chunks. Four counts under one mutex carry the
 * hand-over, and one condition variable serves all the waits. Reading and hashing run outside the
 * lock, so the counts alone decide who may touch a slot.
 */
#include "salvage/read_ahead.h"

#include <algorithm>

// At least two slots, so that a caller still holding one chunk can wait for the next without
// blocking its read forever.
ReadAhead::ReadAhead(SourceStream& stream, std::size_t chunkBytes, std::size_t carryBytes, std::size_t chunks)
    : m_stream(stream), m_chunkBytes(chunkBytes), m_carryBytes(carryBytes), m_slots(std::max<std::size_t>(chunks, 2)) {
  for (Slot& slot : m_slots) slot.bytes.resize(carryBytes + chunkBytes);
  m_reader = std::thread([this] { readAll(); });
  m_hasher = std::thread([this] { hashAll(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_changed.notify_all();
  m_reader.join();
  m_hasher.join();
}

void ReadAhead::readAll() {
  for (;;) {
    std::uint64_t sequence = 0;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The slower of hashing and giving back sets the limit: with 4 slots, 6 hashed and 5 given
      // back, chunk 8 may be read into the slot of chunk 4, but chunk 9 waits for chunk 5.
      m_changed.wait(lock, [&] { return m_quit || m_read < std::min(m_hashed, m_givenBack) + m_slots.size(); });
      if (m_quit) break;
      sequence = m_read;
    }
    // The slot is this thread's alone until it is counted as read.
    Slot& slot = slotOf(sequence);
    slot.holes.clear();
    slot.offset = m_stream.position();
    slot.size = m_stream.readNext(slot.bytes.data() + m_carryBytes, m_chunkBytes, slot.holes);
    if (slot.size == 0) break;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_read;
    }
    m_changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readingDone = true;
  }
  m_changed.notify_all();
}

void ReadAhead::hashAll() {
  for (;;) {
    std::uint64_t sequence = 0;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // Quitting is not tested here: the reader sets m_readingDone on its way out, and what it
      // read is still hashed first.
      m_changed.wait(lock, [&] { return m_hashed < m_read || m_readingDone; });
      if (m_hashed == m_read) break;  // reading is done and every chunk read is hashed
      sequence = m_hashed;
    }
    const Slot& slot = slotOf(sequence);
    // The carry bytes are left out, so the caller may write them while this runs.
    m_stream.hashRead(slot.bytes.data() + m_carryBytes, slot.offset, slot.size, slot.holes);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_hashed;
    }
    m_changed.notify_all();
  }
}

ReadAhead::Chunk ReadAhead::next() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_taken < m_read || m_readingDone; });
  if (m_taken == m_read) return {};
  Slot& slot = slotOf(m_taken);
  return {slot.bytes.data() + m_carryBytes, slot.size, slot.offset, m_taken++};
}

bool ReadAhead::nextReady() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_taken < m_read || m_readingDone;
}

void ReadAhead::giveBack(const Chunk& chunk) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_givenBack = std::max(m_givenBack, chunk.sequence + 1);
  }
  m_changed.notify_all();
}
