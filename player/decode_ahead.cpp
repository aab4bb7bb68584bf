#include "player/decode_ahead.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"

// The worker's side: requests, results and buffers, guarded by the mutex where noted.
struct DecodeAhead::Shared {
  std::mutex mutex;
  std::condition_variable wake;  // the worker waits here for a request or the end
  std::condition_variable idle;  // waitIdle and take wait here for the worker
  bool started = false;
  bool quit = false;
  // The pending request: a descriptor owned here until the worker takes it.
  int requestFd = -1;
  std::uint32_t requestIndex = 0;
  bool busy = false;
  // Counts requests and cancels; a result is kept only if none came after its request.
  std::uint64_t generation = 0;
  // The finished picture and the bytes it came from, valid while ready.
  bool ready = false;
  std::vector<std::uint8_t> readyBytes;
  Picture readyPicture;
  // The worker's own buffers, written only by it while busy. Once workRead is set the
  // bytes stay as they are until the decode ends, so take may compare them.
  bool workRead = false;
  std::uint64_t workGeneration = 0;
  std::vector<std::uint8_t> workBytes;
  Picture workPicture;

  ~Shared() {
    if (requestFd >= 0) CloseDescriptor(requestFd);
  }

  static void run(const std::shared_ptr<Shared>& self);
  // Reads the picture of block `index` into the worker's buffers and decodes it.
  bool decode(int fd, std::uint32_t index);
  // True when the ready picture came from exactly these bytes; called with the lock held.
  bool readyFrom(const std::uint8_t* data, std::size_t size) const;
};

namespace {

bool SameBytes(const std::vector<std::uint8_t>& bytes, const std::uint8_t* data, std::size_t size) {
  return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

}  // namespace

DecodeAhead::DecodeAhead() : m_shared(std::make_shared<Shared>()) {}

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->quit = true;
    ++m_shared->generation;
    m_shared->ready = false;
    if (m_shared->requestFd >= 0) CloseDescriptor(m_shared->requestFd);
    m_shared->requestFd = -1;
  }
  m_shared->wake.notify_one();
}

void DecodeAhead::prepare(int fd, std::uint32_t index) {
  // A duplicate, so the player may close or reopen its own descriptor meanwhile; a
  // positioned read leaves the shared file offset alone.
  const int own = fd < 0 ? -1 : DuplicateDescriptor(fd);
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    ++m_shared->generation;
    m_shared->ready = false;
    if (m_shared->requestFd >= 0) CloseDescriptor(m_shared->requestFd);
    m_shared->requestFd = own;
    m_shared->requestIndex = index;
    start = own >= 0 && !m_shared->started;
    if (start) m_shared->started = true;
  }
  // Detached, holding the shared part: nothing ever waits for it to end.
  if (start) std::thread(&Shared::run, m_shared).detach();
  if (own >= 0) m_shared->wake.notify_one();
}

bool DecodeAhead::Shared::readyFrom(const std::uint8_t* data, std::size_t size) const {
  return ready && SameBytes(readyBytes, data, size);
}

bool DecodeAhead::take(const std::uint8_t* data, std::size_t size, Picture& out) {
  Shared& s = *m_shared;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.ready && s.busy && s.workRead && s.workGeneration == s.generation && SameBytes(s.workBytes, data, size)) {
    // What is left of a decode of these very bytes is shorter than a decode anew, and
    // reads nothing: the bytes are in.
    s.idle.wait(lock, [&s] { return !s.busy; });
  }
  if (!s.readyFrom(data, size)) return false;
  // Decoding is a pure function of the bytes, so these are the pixels a decode now would give.
  std::swap(s.readyPicture, out);
  s.ready = false;
  ++m_taken;
  return true;
}

void DecodeAhead::cancel() {
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  ++m_shared->generation;
  m_shared->ready = false;
  if (m_shared->requestFd >= 0) CloseDescriptor(m_shared->requestFd);
  m_shared->requestFd = -1;
}

void DecodeAhead::waitIdle() {
  Shared& s = *m_shared;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.idle.wait(lock, [&s] { return s.requestFd < 0 && !s.busy; });
}

void DecodeAhead::Shared::run(const std::shared_ptr<Shared>& self) {
  Shared& s = *self;
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&s] { return s.quit || s.requestFd >= 0; });
    if (s.quit) return;
    const int fd = s.requestFd;
    const std::uint32_t index = s.requestIndex;
    const std::uint64_t generation = s.generation;
    s.requestFd = -1;
    s.busy = true;
    s.workRead = false;
    s.workGeneration = generation;
    lock.unlock();
    const bool ok = s.decode(fd, index);
    lock.lock();
    s.busy = false;
    s.workRead = false;
    if (ok && generation == s.generation) {
      std::swap(s.workBytes, s.readyBytes);
      std::swap(s.workPicture, s.readyPicture);
      s.ready = true;
    }
    s.idle.notify_all();
  }
}

bool DecodeAhead::Shared::decode(int fd, std::uint32_t index) {
  // Owns the duplicate from here; it is closed as soon as the reads are done.
  FileHandle file(fd);
  std::array<std::uint8_t, kFrameHeaderSize> header{};
  const std::uint64_t offset = FrameBlockOffset(index);
  if (!file.readAt(offset, header.data(), header.size())) return false;
  const FrameHeader fields = ParseFrameHeader(header.data());
  // A picture the loader would not read is not worth decoding.
  if (!IsLoadableHeader(fields)) return false;
  workBytes.resize(fields.jpegLength);
  if (!file.readAt(offset + kFrameHeaderSize, workBytes.data(), workBytes.size())) return false;
  file.close();
  {
    std::lock_guard<std::mutex> lock(mutex);
    workRead = true;
  }
  return DecodeJpeg(workBytes.data(), workBytes.size(), workPicture);
}
