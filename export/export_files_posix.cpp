#include "export/export_files.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

// The f_type of statfs for the two FAT families; FAT12, FAT16 and FAT32 share one.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

TargetVolume LookAtTarget(const std::string& folder) {
  TargetVolume volume;
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) == 0) {
    volume.spaceKnown = true;
    volume.freeBytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  }
  struct statfs kind {};
  if (::statfs(folder.c_str(), &kind) == 0) {
    const long type = static_cast<long>(kind.f_type);
    volume.fileSystem = type == kMsdosMagic   ? TargetFileSystem::Fat
                        : type == kExfatMagic ? TargetFileSystem::ExFat
                                              : TargetFileSystem::Other;
  }
  return volume;
}

FileVersion VersionOf(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return {};
  FileVersion version;
  version.known = true;
  version.size = static_cast<std::uint64_t>(st.st_size);
  version.modifiedNs = Nanoseconds(st.st_mtim);
  version.changedNs = Nanoseconds(st.st_ctim);
  return version;
}

int CreateUnnamedFile(const std::string& folder) {
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
}

bool NameUnnamedFile(int fd, const std::string& path) {
  // Through the descriptor's own entry in /proc, which needs no privilege; linkat never
  // replaces a name.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Linux makes files without any name instead (CreateUnnamedFile); where it cannot, the
// named temporary stays as it is.
bool MarkGoneAtClose(int) { return false; }

bool KeepMarkedFileAs(int, const std::string&) {
  errno = ENOTSUP;
  return false;
}

ChangeWatch::ChangeWatch(int fd) : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  // The descriptor's entry in /proc leads to the very file open, whatever its name is now.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (m_watch >= 0 && ::inotify_add_watch(m_watch, self.c_str(), IN_MODIFY) < 0) {
    ::close(m_watch);
    m_watch = -1;
  }
}

ChangeWatch::~ChangeWatch() {
  if (m_watch >= 0) ::close(m_watch);
}

bool ChangeWatch::changed() {
  if (m_changed || m_watch < 0) return m_changed;
  alignas(struct inotify_event) char events[4096];
  m_changed = ::read(m_watch, events, sizeof events) > 0;
  return m_changed;
}

bool WritePieces(const FileHandle& file, std::uint64_t offset, const BytePiece* pieces, std::size_t count) {
  std::vector<iovec> batch;
  std::size_t next = 0;    // the first piece not yet in a batch
  std::size_t skip = 0;    // bytes of it already written
  while (next < count) {
    batch.clear();
    for (std::size_t k = next; k < count && batch.size() < IOV_MAX; ++k) {
      const std::size_t from = k == next ? skip : 0;
      batch.push_back({const_cast<std::uint8_t*>(pieces[k].data) + from, pieces[k].size - from});
    }
    const ssize_t n = ::pwritev(file.fd(), batch.data(), static_cast<int>(batch.size()), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    offset += static_cast<std::uint64_t>(n);
    // Past the pieces written whole, to where the write stopped.
    std::size_t left = static_cast<std::size_t>(n);
    while (next < count && left >= pieces[next].size - skip) {
      left -= pieces[next].size - skip;
      skip = 0;
      ++next;
    }
    skip += left;
  }
  return true;
}

void WaitForWriteBack(int fd, std::uint64_t offset, std::uint64_t size) {
  if (size == 0) return;
  ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(size),
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}
