#include "salvage/scratch_file.h"

#include <algorithm>
#include <cstring>

#include "recording/file_rules.h"
#include "recording/file_system.h"

ScratchFile::~ScratchFile() { remove(); }

bool ScratchFile::create(const std::string& near, std::size_t bufferBytes) {
  remove();
  m_file = CreateTemporaryBeside(near, m_path);
  if (!m_file.isOpen()) {
    m_path.clear();
    return false;
  }
  m_bufferBytes = bufferBytes;
  m_buffer.reserve(bufferBytes);
  return true;
}

bool ScratchFile::append(const void* data, std::size_t size) {
  if (m_failed || !m_file.isOpen()) return false;
  if (m_buffer.size() + size > m_bufferBytes && !flush()) return false;
  if (size >= m_bufferBytes) {
    m_failed = !m_file.writeAt(m_written, data, size);
    if (!m_failed) m_written += size;
    return !m_failed;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  m_buffer.insert(m_buffer.end(), bytes, bytes + size);
  return true;
}

bool ScratchFile::flush() {
  if (m_failed || !m_file.isOpen()) return false;
  if (m_buffer.empty()) return true;
  m_failed = !m_file.writeAt(m_written, m_buffer.data(), m_buffer.size());
  if (!m_failed) m_written += m_buffer.size();
  m_buffer.clear();
  return !m_failed;
}

long ScratchFile::readUpTo(std::uint64_t offset, void* data, std::size_t size) {
  if (!m_file.isOpen() || offset > this->size()) return -1;
  auto* out = static_cast<std::uint8_t*>(data);
  std::size_t got = 0;
  if (offset < m_written) {
    const std::size_t fromFile = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_written - offset));
    if (!m_file.readAt(offset, out, fromFile)) return -1;
    got = fromFile;
  }
  if (got < size && offset + got < this->size()) {
    const std::size_t inBuffer = static_cast<std::size_t>(offset + got - m_written);
    const std::size_t n = std::min(size - got, m_buffer.size() - inBuffer);
    std::memcpy(out + got, m_buffer.data() + inBuffer, n);
    got += n;
  }
  return static_cast<long>(got);
}

bool ScratchFile::readAt(std::uint64_t offset, void* data, std::size_t size) {
  return readUpTo(offset, data, size) == static_cast<long>(size);
}

void ScratchFile::remove() {
  if (m_path.empty()) return;
  m_file.close();
  RemoveName(m_path);
  m_path.clear();
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  m_written = 0;
  m_failed = false;
}
