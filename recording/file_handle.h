#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An owned C library file descriptor; closes on destruction. Every operation reports
// failure in its result, and a short read or write counts as a failure.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : m_fd(fd) {}
  FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  bool isOpen() const { return m_fd >= 0; }
  int fd() const { return m_fd; }
  void close();
  int release();

  // Reads exactly `size` bytes at `offset`; false on error or end of file first.
  bool readAt(std::uint64_t offset, void* buffer, std::size_t size) const;
  // Reads up to `size` bytes at `offset`, fewer only at the end of the file; the count
  // read, or -1 on error.
  long readUpTo(std::uint64_t offset, void* buffer, std::size_t size) const;
  // Writes all `size` bytes at `offset`; false on any error or short write.
  bool writeAt(std::uint64_t offset, const void* buffer, std::size_t size) const;
  // Size of the file, or -1 when it cannot be told.
  std::int64_t size() const;

 private:
  int m_fd = -1;
};
