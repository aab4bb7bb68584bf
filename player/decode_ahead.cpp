#include "player/decode_ahead.h"

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"

namespace {

bool SameBytes(const std::vector<std::uint8_t>& bytes, const std::uint8_t* data, std::size_t size) {
  return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

// Reads the picture of block `index` through `file` into `bytes`; false for a block the
// loader would not read.
bool ReadPicture(FileHandle& file, std::uint32_t index, std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, kFrameHeaderSize> header{};
  const std::uint64_t offset = FrameBlockOffset(index);
  if (!file.readAt(offset, header.data(), header.size())) return false;
  const FrameHeader fields = ParseFrameHeader(header.data());
  // A picture the loader would not read is not worth decoding.
  if (!IsLoadableHeader(fields)) return false;
  bytes.resize(fields.jpegLength);
  return file.readAt(offset + kFrameHeaderSize, bytes.data(), bytes.size());
}

}  // namespace

// The worker is kept between pictures: one woken for the next picture starts at once,
// where a new thread would queue behind the machine's other work.
DecodeAhead::DecodeAhead()
    : m_job([this](Decoded& decoded) { m_ready = std::move(decoded); }, JobWorker::KeptBetweenJobs) {}

DecodeAhead::~DecodeAhead() = default;

void DecodeAhead::keepBuffers(Decoded& decoded) {
  m_spareBytes = std::move(decoded.bytes);
  m_sparePicture = std::move(decoded.picture);
}

void DecodeAhead::prepare(int fd, std::uint32_t index) {
  cancel();
  // A duplicate, so the player may close or reopen its own descriptor meanwhile; a
  // positioned read leaves the shared file offset alone.
  const int own = fd < 0 ? -1 : DuplicateDescriptor(fd);
  if (own < 0) return;
  // The worker owns the duplicate and the buffers it is given from here on.
  m_job.start([own, index, bytes = std::move(m_spareBytes),
               picture = std::move(m_sparePicture)](JobChannel<Decoded>& channel) mutable {
    FileHandle file(own);
    const bool read = ReadPicture(file, index, bytes);
    // Closed as soon as the reads are done.
    file.close();
    if (!read || channel.stopped()) return;
    if (!DecodeJpeg(bytes.data(), bytes.size(), picture)) return;
    channel.post(Decoded{std::move(bytes), std::move(picture)});
  });
}

bool DecodeAhead::take(const std::uint8_t* data, std::size_t size, Picture& out) {
  // A picture finished since the last wake-up is taken now rather than at the next one.
  m_job.deliverNow();
  if (!m_ready || !SameBytes(m_ready->bytes, data, size)) return false;
  // Decoding is a pure function of the bytes, so these are the pixels a decode now would give.
  std::swap(m_ready->picture, out);
  keepBuffers(*m_ready);
  m_ready.reset();
  ++m_taken;
  return true;
}

void DecodeAhead::cancel() {
  m_job.cancel();
  if (m_ready) {
    keepBuffers(*m_ready);
    m_ready.reset();
  }
}

void DecodeAhead::waitIdle() {
  while (m_job.running()) {
    m_job.deliverNow();
    if (m_job.running()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}
