#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "jpeg_decoder.h"

// Decodes one picture of the open recording on a worker thread of its own, so that the
// play loop's next load can show it without decoding it again. The worker reads only
// through positioned reads on a duplicate of the recording's descriptor and touches
// nothing but its own buffers; at most one picture is decoded ahead.
class DecodeAhead {
 public:
  DecodeAhead() = default;
  // Drops any request and joins the worker.
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Starts decoding the picture of block `index` of the recording open on `fd`; what was
  // decoded ahead before is dropped. Returns at once; a descriptor that cannot be
  // duplicated requests nothing.
  void prepare(int fd, std::uint32_t index);
  // When the picture decoded ahead came from exactly the `size` bytes at `data`, swaps
  // its pixels into `out`, gives up the picture and returns true; a decode of exactly
  // those bytes still running is waited for. Otherwise false and `out` is untouched:
  // nothing requested, the bytes not yet read, the decode failed, other bytes.
  bool take(const std::uint8_t* data, std::size_t size, Picture& out);
  // Drops the request and the picture decoded ahead; a decode in progress ends unseen.
  void cancel();
  // Blocks until the worker has nothing requested and nothing in progress.
  void waitIdle();
  // How many pictures `take` has handed out.
  std::uint64_t taken() const { return m_taken; }

 private:
  void run();
  // Reads the picture of block `index` into the worker's buffers and decodes it.
  bool decode(int fd, std::uint32_t index);
  // True when the ready picture came from exactly these bytes; called with the lock held.
  bool readyFrom(const std::uint8_t* data, std::size_t size) const;

  std::mutex m_mutex;
  std::condition_variable m_wake;  // the worker waits here for a request or the end
  std::condition_variable m_idle;  // waitIdle waits here for the worker
  std::thread m_thread;
  bool m_quit = false;
  // The pending request: a descriptor owned here until the worker takes it.
  int m_requestFd = -1;
  std::uint32_t m_requestIndex = 0;
  bool m_busy = false;
  // Counts requests and cancels; a result is kept only if none came after its request.
  std::uint64_t m_generation = 0;
  // The finished picture and the bytes it came from, valid while m_ready.
  bool m_ready = false;
  std::vector<std::uint8_t> m_readyBytes;
  Picture m_readyPicture;
  // The worker's own buffers, written only by it while m_busy. Once m_workRead is set
  // the bytes stay as they are until the decode ends, so take may compare them.
  bool m_workRead = false;
  std::uint64_t m_workGeneration = 0;
  std::vector<std::uint8_t> m_workBytes;
  Picture m_workPicture;
  std::uint64_t m_taken = 0;
};
