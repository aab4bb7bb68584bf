#include "player/time_lookup.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"
#include "player/thread_wake.h"

// What the search's thread and the window's thread share; the thread never touches the
// lookup, which may be gone before it ends.
struct TimeLookup::Job {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  // Guarded by the mutex: the wake that tells the window's thread, none once the search
  // is given up.
  ThreadWake* wake = nullptr;
  // Written by the search's thread under the mutex, then taken by the window's.
  bool done = false;
  TimeSearch search;
  std::vector<BlockStamp> known;
  std::int64_t seconds = 0;
};

TimeLookup::TimeLookup(QObject* parent) : QObject(parent), m_wake(new ThreadWake([this] { deliver(); }, this)) {}

TimeLookup::~TimeLookup() { cancel(); }

bool TimeLookup::start(int fd, std::vector<BlockStamp> known, std::uint32_t blockCount, std::int64_t seconds) {
  cancel();
  // A duplicate, so the player may close or reopen its own descriptor meanwhile.
  FileHandle file(fd < 0 ? -1 : DuplicateDescriptor(fd));
  if (!file.isOpen()) return false;
  auto job = std::make_shared<Job>();
  job->wake = m_wake;
  m_job = job;
  // Never joined: the window's thread must not wait on a read of a slow or stalled card.
  std::thread(&TimeLookup::run, job, std::move(file), std::move(known), blockCount, seconds, beforeRead).detach();
  return true;
}

void TimeLookup::cancel() {
  if (!m_job) return;
  m_job->stop = true;
  {
    std::lock_guard<std::mutex> lock(m_job->mutex);
    m_job->wake = nullptr;
  }
  m_job.reset();
}

void TimeLookup::deliver() {
  if (!m_job) return;
  std::shared_ptr<Job> job = m_job;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->done) return;
  }
  cancel();
  // The handler may start the next search at once.
  emit answered(job->seconds, job->search, job->known);
}

void TimeLookup::run(std::shared_ptr<Job> job, FileHandle file, std::vector<BlockStamp> known, std::uint32_t blockCount,
                     std::int64_t seconds, std::function<void(std::uint32_t)> hook) {
  const StampReader read = [&](std::uint32_t block) -> std::optional<BlockStamp> {
    // Once cancelled every read counts as the file's end, so the search ends at once.
    if (job->stop.load()) return std::nullopt;
    if (hook) hook(block);
    std::array<std::uint8_t, kFrameHeaderFieldBytes> header{};
    if (!file.readAt(FrameBlockOffset(block), header.data(), header.size())) return std::nullopt;
    return StampFromHeader(header.data());
  };
  TimeSearch search = SearchRecordedTime(known, blockCount, read, seconds);
  file.close();
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->search = std::move(search);
    job->known = std::move(known);
    job->seconds = seconds;
    job->done = true;
    if (job->wake != nullptr) job->wake->wake();
  }
}
