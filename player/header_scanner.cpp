#include "header_scanner.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/ioprio.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "file_handle.h"
#include "file_rules.h"
#include "recording_format.h"

namespace {

// Blocks read between looks at the clock and the stop flag's callers.
constexpr std::uint32_t kStretchBlocks = 64;
// How often the marks fill in while a slow card is read.
constexpr std::chrono::milliseconds kDeliverEvery(200);

// The calling thread's reads wait behind everyone else's; failure leaves it as it was.
void UseIdleIoPriority() {
  ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0));
}

}  // namespace

HeaderScanner::HeaderScanner(QObject* parent) : QObject(parent) {
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wakeFd < 0) return;
  m_wakeNotifier = new QSocketNotifier(static_cast<qintptr>(m_wakeFd), QSocketNotifier::Read, this);
  connect(m_wakeNotifier, &QSocketNotifier::activated, this, [this] {
    std::uint64_t count = 0;
    while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    takeStretches();
  });
}

HeaderScanner::~HeaderScanner() {
  cancel();
  delete m_wakeNotifier;
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

HeaderScanner::FileIdentity HeaderScanner::IdentityOf(int fd) {
  struct stat st {};
  FileIdentity identity;
  if (fd < 0 || ::fstat(fd, &st) != 0) return identity;
  identity.known = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  return identity;
}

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
  if (expected.known && file.isOpen()) {
    const FileIdentity found = IdentityOf(file.fd());
    if (found.device != expected.device || found.inode != expected.inode) file.close();
  }
  // One header every 64 KiB: read-ahead would fetch the pictures in between too.
  if (file.isOpen()) ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_RANDOM);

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
  // Qt's own locks are invisible to the thread checker, so the scan thread leaves Qt
  // alone: a write to the counter wakes the window's thread, which takes the inbox.
  if (m_wakeFd >= 0) {
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  } else {
    QMetaObject::invokeMethod(this, &HeaderScanner::takeStretches, Qt::QueuedConnection);
  }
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
