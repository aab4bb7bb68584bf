/*
 * Loops over single positioned reads and writes until a whole request is done, and passes
 * ownership of the descriptor on so that one handle at a time closes it.
 */
#include "recording/file_handle.h"

#include "recording/file_system.h"

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    m_fd = other.release();
  }
  return *this;
}

// The result of the close is dropped here; CloseChecked releases the descriptor and closes it
// itself to learn of a failed write-back.
void FileHandle::close() {
  if (m_fd >= 0) CloseDescriptor(m_fd);
  m_fd = -1;
}

int FileHandle::release() {
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

bool FileHandle::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const long n = ReadSomeAt(m_fd, offset, p, size);
    if (n <= 0) return false;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

long FileHandle::readUpTo(std::uint64_t offset, void* buffer, std::size_t size) const {
  auto* p = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // Asking 10 bytes at offset 4 of a 9-byte file gets 5, then 0, and returns 5.
    const long n = ReadSomeAt(m_fd, offset + done, p + done, size - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool FileHandle::writeAt(std::uint64_t offset, const void* buffer, std::size_t size) const {
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (size > 0) {
    const long n = WriteSomeAt(m_fd, offset, p, size);
    // Bytes written before a failure stay in the file; AppendToOwnFile cuts them off again.
    if (n <= 0) return false;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t FileHandle::size() const { return DescriptorSize(m_fd); }
