#include "export/video_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/direct_writes.h"
#include "export/spread_flush.h"
#include "recording/file_system.h"

namespace {

// Bytes gathered before each write straight to the disk: enough that the disk's answer
// to each write costs little beside its transfer.
constexpr std::size_t kHeldBytes = 8u << 20;

}  // namespace

VideoWriter::VideoWriter(const FileHandle& file, std::uint64_t writeBackStep, std::size_t writeBackLag)
    : m_file(file), m_writeBackStep(writeBackStep), m_writeBackLag(writeBackLag) {
  m_straight = WriteStraightToDisk(file.fd(), true);
  if (!m_straight) {
    m_flush = std::make_unique<SpreadFlush>(SystemWriteBack(file.fd()), m_writeBackStep, m_writeBackLag);
    return;
  }
  m_space.resize(kHeldBytes + kDirectWriteAlignment);
  const auto address = reinterpret_cast<std::uintptr_t>(m_space.data());
  m_held = m_space.data() + (kDirectWriteAlignment - address % kDirectWriteAlignment) % kDirectWriteAlignment;
}

VideoWriter::~VideoWriter() = default;

bool VideoWriter::append(const BytePiece* pieces, std::size_t count) {
  if (!m_straight) return writeCached(pieces, count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t* data = pieces[k].data;
    std::size_t left = pieces[k].size;
    while (m_straight && left > 0) {
      const std::size_t taken = std::min(left, kHeldBytes - m_heldSize);
      std::memcpy(m_held + m_heldSize, data, taken);
      m_heldSize += taken;
      data += taken;
      left -= taken;
      if (m_heldSize == kHeldBytes && !writeHeld(false)) return false;
    }
    if (!m_straight) {
      // What is left of this piece and every piece after it, in as few calls as the
      // system takes.
      std::vector<BytePiece> rest{{data, left}};
      rest.insert(rest.end(), pieces + k + 1, pieces + count);
      return writeCached(rest.data(), rest.size());
    }
  }
  return true;
}

bool VideoWriter::finish() {
  if (m_straight && m_heldSize > 0) return writeHeld(true);
  // The file goes on as it was opened, through the cache.
  if (m_straight) WriteStraightToDisk(m_file.fd(), false);
  m_straight = false;
  return true;
}

// Writes the held bytes a whole number of disk blocks at a time straight to the disk;
// with `all`, the last bytes short of a block through the cache. A write the file system
// refuses as not aligned (a file size limit cuts it short inside a block, a disk with
// larger blocks) goes through the cache with everything after it, which then tells why
// it fails, if it does.
bool VideoWriter::writeHeld(bool all) {
  const std::size_t aligned = m_heldSize - m_heldSize % kDirectWriteAlignment;
  std::size_t done = 0;
  while (m_straight && done < aligned) {
    const long n = WriteSomeAt(m_file.fd(), m_onFile, m_held + done, aligned - done);
    if (n < 0 && errno == EINVAL) {
      if (!throughCache()) return false;
      break;
    }
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    m_onFile += static_cast<std::uint64_t>(n);
    done += static_cast<std::size_t>(n);
  }
  if (all && m_straight && !throughCache()) return false;
  if (!m_straight) {
    const BytePiece rest{m_held + done, m_heldSize - done};
    m_heldSize = 0;
    return writeCached(&rest, 1);
  }
  m_heldSize = 0;
  return true;
}

bool VideoWriter::throughCache() {
  if (!WriteStraightToDisk(m_file.fd(), false)) {
    if (errno == 0) errno = EIO;
    return false;
  }
  m_straight = false;
  m_flush = std::make_unique<SpreadFlush>(SystemWriteBack(m_file.fd()), m_writeBackStep, m_writeBackLag);
  return true;
}

bool VideoWriter::writeCached(const BytePiece* pieces, std::size_t count) {
  std::uint64_t size = 0;
  for (std::size_t k = 0; k < count; ++k) size += pieces[k].size;
  if (size == 0) return true;
  if (!WritePieces(m_file, m_onFile, pieces, count)) return false;
  m_onFile += size;
  m_flush->writtenUpTo(m_onFile);
  return true;
}
