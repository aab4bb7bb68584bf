/*
 * Keeps an append buffer, a file handle and a path in step, so that a non-empty path means there
 * is a file to remove.
 */
#include "salvage/scratch_file.h"

#include <algorithm>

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
  m_appends.emplace(m_file, bufferBytes);
  return true;
}

long ScratchFile::readUpTo(std::uint64_t offset, void* data, std::size_t size) {
  // An offset equal to the size is allowed and reads 0 bytes.
  if (!m_appends || offset > m_appends->size()) return -1;
  // Reads come once the writing of what they read is done: the buffer goes out first.
  if (offset + size > m_appends->written() && !m_appends->flush()) return -1;
  // Cut at the end: 100 bytes asked for at 950 of 1000 give 50.
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_appends->written() - offset));
  return wanted == 0 ? 0 : (m_file.readAt(offset, data, wanted) ? static_cast<long>(wanted) : -1);
}

bool ScratchFile::readAt(std::uint64_t offset, void* data, std::size_t size) {
  return readUpTo(offset, data, size) == static_cast<long>(size);
}

void ScratchFile::remove() {
  if (m_path.empty()) return;
  // The writer works on m_file, so it goes before the handle is closed.
  m_appends.reset();
  m_file.close();
  RemoveName(m_path);
  m_path.clear();
}
