#include "header_scanner.h"

#include <algorithm>
#include <chrono>

#include "file_handle.h"
#include "file_rules.h"
#include "file_system.h"
#include "recording_format.h"
#include "thread_wake.h"

namespace {

// Blocks read between looks at the clock and the stop flag's callers.
constexpr std::uint32_t kStretchBlocks = 64;
// How often the marks fill in while a slow card is read.
constexpr std::chrono::milliseconds kDeliverEvery(200);

}  // namespace

HeaderScanner::HeaderScanner(QObject* parent)
    : QObject(parent), m_wake(new ThreadWake([this] { takeStretches(); }, this)) {}

HeaderScanner::~HeaderScanner() { cancel(); }

void HeaderScanner::start(const std::string& path, std::uint32_t blockCount, int openOn) {
  cancel();
  ++m_scanNumber;
  m_stop = false;
  m_scanning = true;
  m_thread = std::thread(&HeaderScanner::run, this, path, std::min(blockCount, kMaxFrameCount), IdentityOf(openOn),
                         afterStretch);
}

void HeaderScanner::cancel() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  // A stretch posted before the stop would describe the recording no longer open.
  std::lock_guard<std::mutex> lock(m_inboxMutex);
  m_inbox.clear();
  m_scanning = false;
}

void HeaderScanner::run(std::string path, std::uint32_t blockCount, FileIdentity expected,
                        std::function<void(std::uint32_t)> hook) {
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
    const std::uint32_t read = file.isOpen() ? ReadBlockStamps(file, first, wanted, stamps, m_stop) : 0;
    if (m_stop) return;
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
      post(std::move(s));
      delivered = static_cast<std::uint32_t>(stamps.size());
      lastDelivery = now;
    }
    // Never after the last: from its delivery on, the window may count the scan as over.
    if (hook && !done) hook(static_cast<std::uint32_t>(stamps.size()));
  }
}

void HeaderScanner::post(Stretch stretch) {
  {
    std::lock_guard<std::mutex> lock(m_inboxMutex);
    m_inbox.push_back(std::move(stretch));
  }
  m_wake->wake();
}

void HeaderScanner::takeStretches() {
  std::vector<Stretch> taken;
  {
    std::lock_guard<std::mutex> lock(m_inboxMutex);
    taken.swap(m_inbox);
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
