/*
 * Runs write-back on a worker that learns the writer's progress from a count under the mutex. The
 * worker sleeps until a full step is new, starts that stretch, then waits for an older one. Both
 * calls run outside the lock, so reporting progress never waits for the disk.
 */
#include "export/spread_flush.h"

#include <deque>
#include <utility>

#include "export/export_files.h"
#include "recording/file_system.h"

WriteBackCalls SystemWriteBack(int fd) {
  return {[fd](std::uint64_t offset, std::uint64_t size) { StartWriteBack(fd, offset, size); },
          [fd](std::uint64_t offset, std::uint64_t size) { WaitForWriteBack(fd, offset, size); }};
}

SpreadFlush::SpreadFlush(WriteBackCalls calls, std::uint64_t step, std::size_t lag)
    : m_calls(std::move(calls)), m_step(step), m_lag(lag), m_thread([this] { run(); }) {}

SpreadFlush::~SpreadFlush() { finish(); }

void SpreadFlush::writtenUpTo(std::uint64_t upTo) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count never falls, so the unsigned difference in run cannot wrap.
    if (upTo <= m_written) return;
    m_written = upTo;
  }
  m_changed.notify_one();
}

void SpreadFlush::finish() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
  }
  m_changed.notify_one();
  // The destructor comes here again after an explicit finish, when nothing is left to join.
  if (m_thread.joinable()) m_thread.join();
}

void SpreadFlush::run() {
  std::uint64_t startedUpTo = 0;
  std::uint64_t settledUpTo = 0;
  // Where each stretch started ends, oldest first.
  std::deque<std::uint64_t> started;
  for (;;) {
    std::uint64_t written = 0;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [&] { return m_finished || m_written - startedUpTo >= m_step; });
      if (m_finished) return;
      written = m_written;
    }
    // All that is written so far in one call: a writer ahead of the disk is caught up at once.
    m_calls.start(startedUpTo, written - startedUpTo);
    startedUpTo = written;
    started.push_back(startedUpTo);
    // With a lag of 2 and stretches ending at 8, 16 and 24, the third start waits for bytes 0 to
    // 8.
    if (started.size() <= m_lag) continue;
    m_calls.wait(settledUpTo, started.front() - settledUpTo);
    settledUpTo = started.front();
    started.pop_front();
  }
}
