#include "record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "recording_format.h"

bool RecordFile::start(const std::string& path) {
  close();
  ::unlink(path.c_str());
  m_file = FileHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  m_size = 0;
  return m_file.isOpen();
}

bool RecordFile::appendBlock(const std::uint8_t* header, const std::uint8_t* body) {
  if (!m_file.isOpen()) return false;
  // One write of the whole block: a write that stops part-way is then undone below.
  m_block.resize(kFrameBlockSize);
  std::memcpy(m_block.data(), header, kFrameHeaderSize);
  std::memcpy(m_block.data() + kFrameHeaderSize, body, kFrameBodySize);
  if (m_file.writeAt(m_size, m_block.data(), m_block.size())) {
    m_size += kFrameBlockSize;
    return true;
  }
  // Undo a partial block. Should the cut fail too, nothing more can be done here;
  // the caller ends the recording either way.
  [[maybe_unused]] const int cut = ::ftruncate(m_file.fd(), static_cast<off_t>(m_size));
  return false;
}

void RecordFile::close() {
  m_file.close();
  m_size = 0;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!file.isOpen()) return false;
  if (size > 0 && !file.writeAt(0, data, size)) return false;
  // Cut only what an older, longer content left behind.
  const std::int64_t now = file.size();
  if (now < 0) return false;
  if (static_cast<std::uint64_t>(now) != size && ::ftruncate(file.fd(), static_cast<off_t>(size)) != 0) return false;
  const int fd = file.release();
  return ::close(fd) == 0;
}
