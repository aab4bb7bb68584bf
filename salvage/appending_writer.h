#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/file_handle.h"

// Appends to an open file through a buffer, so many small pieces (a block list's lines,
// the entries of the blocks found) cost few writes. Once a write fails, every later
// append and flush fails too.
class AppendingWriter {
 public:
  AppendingWriter(const FileHandle& file, std::size_t bufferBytes);

  // Appends `size` bytes; false once any write has failed.
  bool append(const void* data, std::size_t size);
  // Writes what the buffer holds; false once any write has failed.
  bool flush();
  // Bytes appended so far, those still in the buffer included.
  std::uint64_t size() const { return m_written + m_buffer.size(); }
  // Bytes already written to the file.
  std::uint64_t written() const { return m_written; }

 private:
  const FileHandle& m_file;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_bufferBytes;
  std::uint64_t m_written = 0;
  bool m_failed = false;
};
