#include "time_lookup.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "file_handle.h"
#include "recording_format.h"

// What the search's thread and the window's thread share. Whichever lets go of it last
// closes the counter the thread wakes the window through, so neither outlives the other's
// use of it.
struct TimeLookup::Job {
  std::atomic<bool> stop{false};
  FileHandle wake;
  std::mutex mutex;
  // Written by the search's thread under the mutex, then taken by the window's.
  bool done = false;
  TimeSearch search;
  std::vector<BlockStamp> known;
  std::int64_t seconds = 0;
};

TimeLookup::TimeLookup(QObject* parent) : QObject(parent) {}

TimeLookup::~TimeLookup() { cancel(); }

bool TimeLookup::start(int fd, std::vector<BlockStamp> known, std::uint32_t blockCount, std::int64_t seconds) {
  cancel();
  // A duplicate, so the player may close or reopen its own descriptor meanwhile.
  FileHandle file(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  FileHandle wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!file.isOpen() || !wake.isOpen()) return false;
  auto job = std::make_shared<Job>();
  job->wake = std::move(wake);
  m_job = job;
  m_notifier = new QSocketNotifier(static_cast<qintptr>(job->wake.fd()), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &TimeLookup::deliver);
  // Never joined: the window's thread must not wait on a read of a slow or stalled card.
  std::thread(&TimeLookup::run, job, std::move(file), std::move(known), blockCount, seconds, beforeRead).detach();
  return true;
}

void TimeLookup::cancel() {
  if (!m_job) return;
  m_job->stop = true;
  delete m_notifier;
  m_notifier = nullptr;
  m_job.reset();
}

void TimeLookup::deliver() {
  if (!m_job) return;
  std::uint64_t count = 0;
  while (::read(m_job->wake.fd(), &count, sizeof count) < 0 && errno == EINTR) {
  }
  std::shared_ptr<Job> job = m_job;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->done) return;
  }
  cancel();
  // The handler may start the next search at once.
  emit answered(job->seconds, job->search, job->known);
}

void TimeLookup::run(std::shared_ptr<Job> job, FileHandle file, std::vector<BlockStamp> known,
                     std::uint32_t blockCount, std::int64_t seconds, std::function<void(std::uint32_t)> hook) {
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
  }
  const std::uint64_t one = 1;
  while (::write(job->wake.fd(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}
