/*
 * Copies a file in blocks of up to 64 KiB into a target that must not exist yet, and builds on
 * that to save under the first numbered name that works.
 */
#include "capture_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "file_handle.h"

CopyOutcome CopyToNewFile(const std::string& from, const std::string& to) {
  const FileHandle source = FileHandle::OpenReadOnly(from);
  if (!source.isOpen()) return CopyOutcome::Failed;
  FileHandle target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!target.isOpen()) return errno == EEXIST ? CopyOutcome::Exists : CopyOutcome::Failed;

  std::array<unsigned char, 65536> buffer{};
  std::uint64_t offset = 0;
  bool ok = true;
  for (;;) {
    const long n = source.readUpTo(offset, buffer.data(), buffer.size());
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    if (!target.writeAt(offset, buffer.data(), static_cast<std::size_t>(n))) { ok = false; break; }
    offset += static_cast<std::uint64_t>(n);
  }
  // Closing can report a write error that came late, so its result decides the copy's success. The
  // handle is released first so that it doesn't close the descriptor a second time.
  if (ok) ok = ::close(target.release()) == 0;
  if (!ok) {
    target.close();
    ::unlink(to.c_str());
    return CopyOutcome::Failed;
  }
  return CopyOutcome::Copied;
}

std::string SaveNumberedCopy(const std::string& from, const std::string& prefix) {
  for (int n = 1; n <= 999; ++n) {
    const std::string name = prefix + std::to_string(n) + ".jpg";
    if (CopyToNewFile(from, name) == CopyOutcome::Copied) return name;
  }
  return {};
}
