#include "decode_ahead.h"

#include <array>
#include <cstring>

#include "file_handle.h"
#include "file_system.h"
#include "player_state.h"
#include "recording_format.h"

DecodeAhead::~DecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
  if (m_requestFd >= 0) CloseDescriptor(m_requestFd);
}

void DecodeAhead::prepare(int fd, std::uint32_t index) {
  // A duplicate, so the player may close or reopen its own descriptor meanwhile; a
  // positioned read leaves the shared file offset alone.
  const int own = fd < 0 ? -1 : DuplicateDescriptor(fd);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_generation;
    m_ready = false;
    if (m_requestFd >= 0) CloseDescriptor(m_requestFd);
    m_requestFd = own;
    m_requestIndex = index;
    if (own >= 0 && !m_thread.joinable()) m_thread = std::thread(&DecodeAhead::run, this);
  }
  if (own >= 0) m_wake.notify_one();
}

namespace {

bool SameBytes(const std::vector<std::uint8_t>& bytes, const std::uint8_t* data, std::size_t size) {
  return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

}  // namespace

bool DecodeAhead::readyFrom(const std::uint8_t* data, std::size_t size) const {
  return m_ready && SameBytes(m_readyBytes, data, size);
}

bool DecodeAhead::take(const std::uint8_t* data, std::size_t size, Picture& out) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_ready && m_busy && m_workRead && m_workGeneration == m_generation && SameBytes(m_workBytes, data, size)) {
    // What is left of a decode of these very bytes is shorter than a decode anew.
    m_idle.wait(lock, [this] { return !m_busy; });
  }
  if (!readyFrom(data, size)) return false;
  // Decoding is a pure function of the bytes, so these are the pixels a decode now would give.
  std::swap(m_readyPicture, out);
  m_ready = false;
  ++m_taken;
  return true;
}

void DecodeAhead::cancel() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_generation;
  m_ready = false;
  if (m_requestFd >= 0) CloseDescriptor(m_requestFd);
  m_requestFd = -1;
}

void DecodeAhead::waitIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait(lock, [this] { return m_requestFd < 0 && !m_busy; });
}

void DecodeAhead::run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_quit || m_requestFd >= 0; });
    if (m_quit) return;
    const int fd = m_requestFd;
    const std::uint32_t index = m_requestIndex;
    const std::uint64_t generation = m_generation;
    m_requestFd = -1;
    m_busy = true;
    m_workRead = false;
    m_workGeneration = generation;
    lock.unlock();
    const bool ok = decode(fd, index);
    lock.lock();
    m_busy = false;
    m_workRead = false;
    if (ok && generation == m_generation) {
      std::swap(m_workBytes, m_readyBytes);
      std::swap(m_workPicture, m_readyPicture);
      m_ready = true;
    }
    m_idle.notify_all();
  }
}

bool DecodeAhead::decode(int fd, std::uint32_t index) {
  // Owns the duplicate from here; it is closed as soon as the reads are done.
  FileHandle file(fd);
  std::array<std::uint8_t, kFrameHeaderSize> header{};
  const std::uint64_t offset = FrameBlockOffset(index);
  if (!file.readAt(offset, header.data(), header.size())) return false;
  const FrameHeader fields = ParseFrameHeader(header.data());
  // The loader's own limits: a picture it would not read is not worth decoding.
  if (!IsValidHeader(fields) || fields.jpegLength > std::tuple_size<FrameBufferArray>::value) return false;
  m_workBytes.resize(fields.jpegLength);
  if (!file.readAt(offset + kFrameHeaderSize, m_workBytes.data(), m_workBytes.size())) return false;
  file.close();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workRead = true;
  }
  return DecodeJpeg(m_workBytes.data(), m_workBytes.size(), m_workPicture);
}
