#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "salvage/source_stream.h"

// The source read ahead on a thread of its own, into a small ring of large buffers,
// while the pass looks at what was read before; the same buffers hashed, in order, on a
// third thread. Memory stays at the ring's size whatever the source's.

class ReadAhead {
 public:
  // One read's bytes: `data` to `data + size`, from source offset `offset`. The
  // `carryBytes` before `data` belong to the chunk too, free for the one taking it to
  // put bytes of the chunk before in, so that a block across the two lies whole.
  struct Chunk {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t sequence = 0;
  };

  // Starts reading `stream` in reads of `chunkBytes`, at most `chunks` of them read
  // and not yet given back.
  ReadAhead(SourceStream& stream, std::size_t chunkBytes, std::size_t carryBytes, std::size_t chunks);
  // Stops the reading after the read it may be inside, and hashes what was read.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next chunk in source order, waiting for its read; size 0 at the end of the
  // source or after a stop.
  Chunk next();
  // True when next() would not wait: the next chunk is read, or reading is over.
  bool nextReady();
  // Hands a chunk taken by next() back to be read into again; chunks go back in order.
  void giveBack(const Chunk& chunk);

 private:
  struct Slot {
    std::vector<std::uint8_t> bytes;  // carry bytes, then the chunk
    std::size_t size = 0;
    std::uint64_t offset = 0;
    std::vector<UnreadableRange> holes;
  };

  void readAll();
  void hashAll();
  Slot& slotOf(std::uint64_t sequence) { return m_slots[sequence % m_slots.size()]; }

  SourceStream& m_stream;
  std::size_t m_chunkBytes;
  std::size_t m_carryBytes;
  std::vector<Slot> m_slots;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  // Guarded by the mutex, each a count of chunks since the start: read, hashed, given
  // back, taken. A slot is read into again once hashed and given back.
  std::uint64_t m_read = 0;
  std::uint64_t m_hashed = 0;
  std::uint64_t m_givenBack = 0;
  std::uint64_t m_taken = 0;
  bool m_readingDone = false;  // the source ended, or a stop
  bool m_quit = false;         // the pass is over: read nothing more

  std::thread m_reader;
  std::thread m_hasher;
};
