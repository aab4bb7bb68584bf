#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "recording/file_handle.h"
#include "salvage/appending_writer.h"

// A file of one recovery's own beside its output, for what it finds that must not grow
// its memory with the card: made under a hidden name, never over another name, written
// by appending through a buffer and read back at any place, removed when dropped.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Makes the file in the folder of `near`, named after it; false when it cannot be made.
  // Appends are gathered `bufferBytes` at a time.
  bool create(const std::string& near, std::size_t bufferBytes = 1024 * 1024);
  bool isOpen() const { return m_file.isOpen(); }

  // Appends `size` bytes; false once any write has failed.
  bool append(const void* data, std::size_t size) { return m_appends && m_appends->append(data, size); }
  // Bytes appended so far.
  std::uint64_t size() const { return m_appends ? m_appends->size() : 0; }

  // Reads exactly `size` bytes at `offset`; what is still in the buffer is written first.
  bool readAt(std::uint64_t offset, void* data, std::size_t size);
  // Reads up to `size` bytes at `offset`; fewer only at the end. The count, or -1.
  long readUpTo(std::uint64_t offset, void* data, std::size_t size);

  // Removes the file now; it is empty and closed afterwards.
  void remove();

 private:
  std::string m_path;
  FileHandle m_file;
  std::optional<AppendingWriter> m_appends;
};
