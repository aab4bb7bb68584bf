#include "export/annotated_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "picture/jpeg_encoder.h"
#include "recording/file_system.h"

namespace {

// Pictures in hand at once for each worker: enough that none waits for the next while
// the writer is busy, few enough that memory stays a few megabytes a worker.
constexpr std::size_t kJobsPerWorker = 3;
// The most workers: the export reads and hashes on threads of its own meanwhile.
constexpr unsigned kMostWorkers = 4;
// Encoded pictures are written in stretches of about this size.
constexpr std::size_t kWriteBytes = 4u << 20;
// As the video does, the copy is handed to the disk in stretches as it is written.
constexpr std::uint64_t kWriteBackBytes = 16ull << 20;
// The file is read back for its digest in reads of this size.
constexpr std::size_t kReadBackBytes = 1u << 20;
// Where a picture does not decode at all: mid-grey, as the decoder fills rows it never got.
constexpr std::uint32_t kGrey = 0xFF808080u;
// A '00dc' chunk's tag and size, an 'ix00' entry and an 'idx1' entry.
constexpr std::uint64_t kPerFrameBytes = 8 + 1 + 8 + 16;

unsigned WorkersFor(unsigned asked) {
  if (asked > 0) return asked;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostWorkers);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// `decoded` on `canvas`, a picture of the stream's size: what fits, from the top left,
// grey around it. A recording's pictures all have one size, so this is only ever a copy.
void PlaceOnCanvas(const Picture& decoded, Picture& canvas) {
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), kGrey);
  const int rows = std::min(decoded.height, canvas.height);
  const int columns = std::min(decoded.width, canvas.width);
  for (int y = 0; y < rows; ++y) {
    const std::uint32_t* from = decoded.pixels.data() + static_cast<std::size_t>(y) * decoded.width;
    std::copy(from, from + columns, canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.width);
  }
}

}  // namespace

std::uint64_t AnnotatedCopyBytes(std::uint64_t pictureBytes, std::size_t frames) {
  return AviLayout::HeaderBytes(0) + 2 * pictureBytes + kPerFrameBytes * frames;
}

AnnotatedCopy::AnnotatedCopy(const FileHandle& out, const AviStreamInfo& stream, std::size_t frames,
                             const FrameBand& band, const std::atomic<bool>& cancel, AnnotatedCopyOptions options)
    : m_out(out),
      m_stream(stream),
      m_frames(frames),
      m_band(band),
      m_cancel(cancel),
      m_quality(options.quality > 0 ? options.quality : kEncodeQuality),
      m_partBytes(options.partBytes),
      m_placer(options.partBytes, 0) {
  // The header is written last, so its room for the parts' index entries is set now from
  // the largest picture allowed: more than libjpeg ever makes of a picture this size.
  const std::uint64_t pixels = static_cast<std::uint64_t>(stream.width) * stream.height;
  m_largestPicture = static_cast<std::uint32_t>(std::min<std::uint64_t>(4 * pixels + 65536, 0x7FFFFFF0u));
  const std::uint64_t chunk = 8 + m_largestPicture + 1 + 8;
  const std::uint64_t perPart = std::max<std::uint64_t>(1, (m_partBytes > 64 + chunk ? m_partBytes - 64 : chunk) / chunk);
  m_superEntries = static_cast<std::size_t>(std::min<std::uint64_t>(frames + 1, 2 + (frames + perPart - 1) / perPart));
  m_placer = AviChunkPlacer(m_partBytes, AviLayout::HeaderBytes(m_superEntries));
  m_pendingAt = AviLayout::HeaderBytes(m_superEntries);
  m_sizes.reserve(frames);

  const unsigned workers = WorkersFor(options.threads);
  m_ring.resize(kJobsPerWorker * workers);
  for (unsigned i = 0; i < workers; ++i) m_workers.emplace_back([this] { work(); });
  m_writer = std::thread([this] { writeInOrder(); });
}

AnnotatedCopy::~AnnotatedCopy() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  for (std::thread& worker : m_workers) worker.join();
  if (m_writer.joinable()) m_writer.join();
}

void AnnotatedCopy::failWith(int error) {
  // Called with the lock held.
  if (!m_failed) m_error = error;
  m_failed = true;
  m_changed.notify_all();
}

bool AnnotatedCopy::add(const std::uint8_t* picture, std::size_t size, const BlockStamp& stamp) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // A cancel is seen within a picture's work: each finished job wakes this wait.
  m_changed.wait(lock, [this] { return m_failed || m_stop || m_cancel || m_added - m_written < m_ring.size(); });
  if (m_failed || m_stop || m_cancel || m_added >= m_frames) return false;
  Job& job = m_ring[m_added % m_ring.size()];
  job.picture.assign(picture, picture + size);
  job.stamp = stamp;
  job.taken = job.done = false;
  ++m_added;
  m_changed.notify_all();
  return true;
}

void AnnotatedCopy::work() {
  Picture decoded, canvas;
  canvas.width = static_cast<int>(m_stream.width);
  canvas.height = static_cast<int>(m_stream.height);
  canvas.pixels.resize(static_cast<std::size_t>(m_stream.width) * m_stream.height);
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stop || m_failed || m_taken < m_added || (m_noMore && m_taken == m_added); });
    if (m_stop || m_failed || m_taken == m_added) return;
    Job& job = m_ring[m_taken % m_ring.size()];
    ++m_taken;
    job.taken = true;
    lock.unlock();
    // The job is this worker's alone until it is marked done.
    const bool made = annotate(job, decoded, canvas);
    lock.lock();
    if (!made) {
      failWith(EINVAL);
      return;
    }
    job.done = true;
    m_changed.notify_all();
  }
}

bool AnnotatedCopy::annotate(Job& job, Picture& decoded, Picture& canvas) const {
  Picture* picture = &canvas;
  if (!DecodeJpeg(job.picture.data(), job.picture.size(), decoded)) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), kGrey);
  } else if (decoded.width == canvas.width && decoded.height == canvas.height) {
    picture = &decoded;
  } else {
    PlaceOnCanvas(decoded, canvas);
  }
  m_band.draw(*picture, job.stamp);
  return EncodeJpeg(*picture, m_quality, job.encoded) && job.encoded.size() <= m_largestPicture;
}

void AnnotatedCopy::writeInOrder() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] {
      return m_stop || m_failed || (m_written < m_added && m_ring[m_written % m_ring.size()].done) ||
             (m_noMore && m_written == m_added);
    });
    if (m_stop || m_failed) return;
    if (m_written == m_added) break;  // every picture is in
    Job& job = m_ring[m_written % m_ring.size()];
    lock.unlock();
    // Its chunk goes where the finished layout will have it; the indexes and the parts'
    // starts between chunks are left for the end.
    bool opensPart = false;
    const std::uint64_t chunkAt = m_placer.place(static_cast<std::uint32_t>(job.encoded.size()), opensPart);
    bool ok = true;
    if (chunkAt != m_pendingAt + m_pending.size()) {
      ok = writePending();
      m_pendingAt = chunkAt;
    }
    m_pending.insert(m_pending.end(), {'0', '0', 'd', 'c'});
    Put32(m_pending, static_cast<std::uint32_t>(job.encoded.size()));
    m_pending.insert(m_pending.end(), job.encoded.begin(), job.encoded.end());
    if (job.encoded.size() & 1) m_pending.push_back(0);
    m_sizes.push_back(static_cast<std::uint32_t>(job.encoded.size()));
    if (ok && m_pending.size() >= kWriteBytes) ok = writePending();
    const int error = errno;
    lock.lock();
    if (!ok) {
      failWith(error);
      return;
    }
    ++m_written;
    m_changed.notify_all();
  }
  lock.unlock();
  const bool ok = writePending();
  const int error = errno;
  lock.lock();
  if (!ok) failWith(error);
}

bool AnnotatedCopy::writePending() {
  if (m_pending.empty()) return true;
  if (!m_out.writeAt(m_pendingAt, m_pending.data(), m_pending.size())) return false;
  m_pendingAt += m_pending.size();
  m_pending.clear();
  if (m_pendingAt - m_writtenBack >= kWriteBackBytes) {
    StartWriteBack(m_out.fd(), m_writtenBack, m_pendingAt - m_writtenBack);
    m_writtenBack = m_pendingAt;
  }
  return true;
}

bool AnnotatedCopy::finish(Sha256Digest& digest) {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_noMore = true;
    m_changed.notify_all();
  }
  for (std::thread& worker : m_workers) worker.join();
  m_workers.clear();
  m_writer.join();
  // The workers and the writer have ended: what they left is this thread's now.
  if (m_failed) {
    errno = m_error;
    return false;
  }
  if (m_cancel || m_sizes.size() != m_frames) {
    errno = ECANCELED;
    return false;
  }
  return patchAndHash(digest);
}

bool AnnotatedCopy::patchAndHash(Sha256Digest& digest) {
  const AviLayout layout(m_sizes, m_stream, m_partBytes, m_superEntries);
  // The chunks were placed by the layout's own rule, so it must agree with every one.
  if (layout.fileSize() != m_placer.endAt() || layout.pictureOffset(0) != AviLayout::HeaderBytes(m_superEntries) + 8) {
    errno = EINVAL;
    return false;
  }
  // The header, each part's start and each part's indexes, where the writer left room.
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < m_sizes.size(); ++i) {
    bytes.clear();
    layout.appendBefore(i, bytes);
    if (bytes.size() > 8 && !m_out.writeAt(layout.pictureOffset(i) - bytes.size(), bytes.data(), bytes.size())) {
      return false;
    }
    bytes.clear();
    layout.appendAfter(i, bytes);
    if (bytes.size() > 1 && !m_out.writeAt(layout.pictureOffset(i) + m_sizes[i], bytes.data(), bytes.size())) {
      return false;
    }
  }
  // The digest is of the file as it is on the disk, read back whole.
  Sha256 hash;
  std::vector<std::uint8_t> buffer(kReadBackBytes);
  std::uint64_t at = 0;
  while (at < layout.fileSize()) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), layout.fileSize() - at));
    if (m_cancel) {
      errno = ECANCELED;
      return false;
    }
    if (!m_out.readAt(at, buffer.data(), n)) return false;
    hash.update(buffer.data(), n);
    at += n;
  }
  if (m_out.size() != static_cast<std::int64_t>(layout.fileSize())) {
    errno = EINVAL;
    return false;
  }
  digest = hash.finish();
  return true;
}
