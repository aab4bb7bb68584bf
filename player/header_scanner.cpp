#include "player/header_scanner.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"
#include "player/thread_wake.h"

namespace {

// Blocks read between looks at the clock and the stop flag's callers.
constexpr std::uint32_t kStretchBlocks = 64;
// How often the marks fill in while a slow card is read.
constexpr std::chrono::milliseconds kDeliverEvery(200);

}  // namespace

// Everything one scan needs, shared by its thread and, until it gives the scan up, the
// scanner: the thread never touches the scanner, which may be gone before it ends.
struct HeaderScanner::Job {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  // Guarded by the mutex: stretches on their way to the window's thread, and the wake
  // that tells it, none once the scan is given up.
  std::vector<Stretch> inbox;
  ThreadWake* wake = nullptr;

  // Hands a stretch to the window's thread; dropped once the scan is given up.
  void post(Stretch stretch) {
    std::lock_guard<std::mutex> lock(mutex);
    if (wake == nullptr) return;
    inbox.push_back(std::move(stretch));
    wake->wake();
  }
};

HeaderScanner::HeaderScanner(QObject* parent)
    : QObject(parent), m_wake(new ThreadWake([this] { takeStretches(); }, this)) {}

HeaderScanner::~HeaderScanner() { cancel(); }

void HeaderScanner::start(const std::string& path, std::uint32_t blockCount, int openOn) {
  cancel();
  m_job = std::make_shared<Job>();
  m_job->wake = m_wake;
  m_scanning = true;
  // Detached: the window never waits for a thread that may be inside a read.
  ++m_scanNumber;
  std::thread(&HeaderScanner::run, m_job, path, std::min(blockCount, kMaxFrameCount), IdentityOf(openOn), afterStretch)
      .detach();
}

void HeaderScanner::cancel() {
  m_scanning = false;
  if (!m_job) return;
  m_job->stop = true;
  {
    // A stretch posted before the stop would describe the recording no longer open.
    std::lock_guard<std::mutex> lock(m_job->mutex);
    m_job->wake = nullptr;
    m_job->inbox.clear();
  }
  m_job.reset();
}

void HeaderScanner::run(const std::shared_ptr<Job>& job, const std::string& path, std::uint32_t blockCount,
                        FileIdentity expected,
                        const std::function<void(std::uint32_t, const std::atomic<bool>&)>& hook) {
  UseIdleIoPriority();
  // A handle of the scan's own: the player's offset and locks stay untouched.
  FileHandle file = OpenHeldForReading(path);
  if (expected.known && file.isOpen() && !SameFile(IdentityOf(file.fd()), expected)) file.close();
  // One header every 64 KiB: read-ahead would fetch the pictures in between too.
  if (file.isOpen()) HintRandomReads(file.fd());

  std::vector<BlockStamp> stamps;
  stamps.reserve(blockCount);
  std::uint32_t delivered = 0;
  auto lastDelivery = std::chrono::steady_clock::now();
  bool done = false;
  while (!done) {
    const auto first = static_cast<std::uint32_t>(stamps.size());
    const std::uint32_t wanted = std::min(kStretchBlocks, blockCount - first);
    const std::uint32_t read = file.isOpen() ? ReadBlockStamps(file, first, wanted, stamps, job->stop) : 0;
    if (job->stop) return;
    // A short stretch means the file ends there: it was cut after it was opened.
    done = read < wanted || stamps.size() == blockCount;
    // Closed before the last delivery, so no handle or lock outlives the scan's end.
    if (done) file.close();
    const auto now = std::chrono::steady_clock::now();
    if (done || delivered == 0 || now - lastDelivery >= kDeliverEvery) {
      Stretch s;
      s.first = delivered;
      s.stamps.assign(stamps.begin() + delivered, stamps.end());
      s.marks = FindMarks(stamps);
      s.last = done;
      job->post(std::move(s));
      delivered = static_cast<std::uint32_t>(stamps.size());
      lastDelivery = now;
    }
    // Never after the last: from its delivery on, the window may count the scan as over.
    if (hook && !done) hook(static_cast<std::uint32_t>(stamps.size()), job->stop);
  }
}

void HeaderScanner::takeStretches() {
  if (!m_job) return;
  std::vector<Stretch> taken;
  {
    std::lock_guard<std::mutex> lock(m_job->mutex);
    taken.swap(m_job->inbox);
  }
  const std::uint64_t scan = m_scanNumber;
  for (Stretch& s : taken) {
    if (m_scanNumber != scan) return;  // a handler started another scan meanwhile
    emit scanned(s.first, s.stamps, std::move(s.marks));
    if (s.last) {
      m_scanning = false;
      emit finished();
    }
  }
}
