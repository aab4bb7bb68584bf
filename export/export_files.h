#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "recording/file_handle.h"

// What an export asks of the operating system beyond the file rules, one source file a
// platform: the target folder's free space and file system, the moment the recording
// last changed, files that have no name until they are whole (or that go at their last
// close until they are kept), and writing a file from many pieces at the disk's pace.

enum class TargetFileSystem { Unknown, Fat, ExFat, Other };

// The file system an export writes to, as far as the system tells.
struct TargetVolume {
  bool spaceKnown = false;
  std::uint64_t freeBytes = 0;  // what this user may still write there
  TargetFileSystem fileSystem = TargetFileSystem::Unknown;
};

// Looks at the file system of `folder`.
TargetVolume LookAtTarget(const std::string& folder);

// The state of an open file that any write to it changes: its size and the times of
// its last change of content and of anything at all.
struct FileVersion {
  bool known = false;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
};
inline bool SameVersion(const FileVersion& a, const FileVersion& b) {
  return a.known && b.known && a.size == b.size && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

// The version of the file open on `fd`; not known when the system cannot tell.
FileVersion VersionOf(int fd);

// Watches the file open on `fd` for writes by anyone, where the system tells of them
// (local file systems; not every network share). The times of FileVersion come from a
// coarse clock, so a write soon after the last one can leave them as they were: the
// watch sees it all the same.
class ChangeWatch {
 public:
  explicit ChangeWatch(int fd);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // True once a write to the file has been seen since the watch began.
  bool changed();

 private:
  int m_watch = -1;
  bool m_changed = false;
};

// A new file without a name in `folder`, open for writing: if the program ends before
// it is given one, nothing of it stays. -1 where the file system cannot make one.
int CreateUnnamedFile(const std::string& folder);

// Gives the unnamed file on `fd` the name `path`, never over a name taken meanwhile.
bool NameUnnamedFile(int fd, const std::string& path);

// Marks the new file on `fd` (opened as OpenMode::CreateStaged) to go when its last
// descriptor closes, and hides it from folder views where the system can: a program
// killed or ended meanwhile then leaves nothing. False where the platform or the file
// system has no such mark (the file is left as it was).
bool MarkGoneAtClose(int fd);

// Clears the mark of MarkGoneAtClose and gives the file on `fd` the name `path`, never
// over a name taken meanwhile, the file shown again. On a failure the file is marked to
// go once more, and errno tells why (EEXIST: the name is taken).
bool KeepMarkedFileAs(int fd, const std::string& path);

// A run of bytes to write.
struct BytePiece {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Writes the pieces one after another from `offset` on, in as few system calls as the
// platform allows; false on any error or short write, errno telling why.
bool WritePieces(const FileHandle& file, std::uint64_t offset, const BytePiece* pieces, std::size_t count);

// Waits until the bytes of `fd` in [offset, offset + size) handed to the disk before are
// written there; nothing where the platform cannot tell (the final flush then waits).
void WaitForWriteBack(int fd, std::uint64_t offset, std::uint64_t size);
