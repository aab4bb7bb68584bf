#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Hands a file to the disk as it is written, on a thread of its own. Every `step` bytes
// the writer reports, write-back of that stretch is started, and the stretch started
// `lag` steps before is waited for, so the page cache holds little of the file and the
// final flush has little left. The writer only reports how far it has written: starting
// write-back (the file system's block allocation, the disk's queue) and waiting for it
// never hold up its next write.

// Starting and waiting for write-back of a file's bytes [offset, offset + size).
struct WriteBackCalls {
  std::function<void(std::uint64_t offset, std::uint64_t size)> start;
  std::function<void(std::uint64_t offset, std::uint64_t size)> wait;
};

// The system's write-back of the file open on `fd` (StartWriteBack, WaitForWriteBack).
WriteBackCalls SystemWriteBack(int fd);

class SpreadFlush {
 public:
  SpreadFlush(WriteBackCalls calls, std::uint64_t step, std::size_t lag);
  // Ends as finish does.
  ~SpreadFlush();
  SpreadFlush(const SpreadFlush&) = delete;
  SpreadFlush& operator=(const SpreadFlush&) = delete;

  // The writer: every byte before `upTo` is written. Returns at once.
  void writtenUpTo(std::uint64_t upTo);
  // Nothing more is written: starts nothing new, and returns once the call under way,
  // if any, has returned. What is left is the final flush's.
  void finish();

 private:
  void run();

  const WriteBackCalls m_calls;
  const std::uint64_t m_step;
  const std::size_t m_lag;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::uint64_t m_written = 0;  // under m_mutex
  bool m_finished = false;      // under m_mutex
  std::thread m_thread;
};
