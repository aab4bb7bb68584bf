/*
 * Collects small pieces in memory and writes them to the file one after another; the owner must
 * flush at the end, since nothing else here writes the remainder.
 */
#include "salvage/appending_writer.h"

AppendingWriter::AppendingWriter(const FileHandle& file, std::size_t bufferBytes)
    : m_file(file), m_bufferBytes(bufferBytes) {
  m_buffer.reserve(bufferBytes);
}

bool AppendingWriter::append(const void* data, std::size_t size) {
  if (m_failed) return false;
  // Emptying the buffer first also keeps a large piece, written directly below, behind the bytes
  // appended before it.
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

bool AppendingWriter::flush() {
  if (m_failed) return false;
  if (m_buffer.empty()) return true;
  m_failed = !m_file.writeAt(m_written, m_buffer.data(), m_buffer.size());
  if (!m_failed) m_written += m_buffer.size();
  m_buffer.clear();
  return !m_failed;
}
