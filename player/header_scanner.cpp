#include "player/header_scanner.h"

#include <algorithm>
#include <chrono>

#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"

namespace {

// Blocks read between looks at the clock and the stop flag's callers.
constexpr std::uint32_t kStretchBlocks = 64;
// How often the marks fill in while a slow card is read.
constexpr std::chrono::milliseconds kDeliverEvery(200);

}  // namespace

HeaderScanner::HeaderScanner(QObject* parent)
    : QObject(parent), m_job([this](Stretch& stretch) { deliver(stretch); }) {}

HeaderScanner::~HeaderScanner() { cancel(); }

void HeaderScanner::start(const std::string& path, std::uint32_t blockCount, int openOn) {
  m_scanning = true;
  const std::uint32_t blocks = std::min(blockCount, kMaxFrameCount);
  const FileIdentity expected = IdentityOf(openOn);
  m_job.start([path, blocks, expected, hook = afterStretch](JobChannel<Stretch>& channel) {
    run(channel, path, blocks, expected, hook);
  });
}

void HeaderScanner::cancel() {
  m_scanning = false;
  // A stretch posted before the stop would describe the recording no longer open.
  m_job.cancel();
}

void HeaderScanner::run(JobChannel<Stretch>& channel, const std::string& path, std::uint32_t blockCount,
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
    const std::uint32_t read = file.isOpen() ? ReadBlockStamps(file, first, wanted, stamps, channel.stopFlag(), StampReading::WithPictureStart)
                                             : 0;
    if (channel.stopped()) return;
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
      channel.post(std::move(s));
      delivered = static_cast<std::uint32_t>(stamps.size());
      lastDelivery = now;
    }
    // Never after the last: from its delivery on, the window may count the scan as over.
    if (hook && !done) hook(static_cast<std::uint32_t>(stamps.size()), channel.stopFlag());
  }
}

void HeaderScanner::deliver(Stretch& stretch) {
  if (stretch.last) m_scanning = false;
  emit scanned(stretch.first, stretch.stamps, std::move(stretch.marks));
  if (stretch.last) emit finished();
}
