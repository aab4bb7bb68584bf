#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <linux/ioprio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "recording/file_rules.h"
#include "recording/file_system.h"

const char kPathSeparator = '/';
const bool kOpenFilesBlockOthers = false;
const bool kNamesRefuseFatCharacters = false;

namespace {

// Every open is non-blocking, so a FIFO or device at a name cannot hang the window,
// and never a controlling terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

NameInfo InfoOfStat(const struct stat& st) {
  NameInfo info;
  info.kind = S_ISREG(st.st_mode) ? NameKind::Regular : NameKind::Other;
  info.links = static_cast<std::uint32_t>(st.st_nlink);
  info.identity = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return info;
}

}  // namespace

NameInfo LookAtName(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return InfoOfStat(st);
  NameInfo info;
  info.kind = errno == ENOENT ? NameKind::Missing : NameKind::Unreadable;
  return info;
}

int OpenDescriptor(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return ::open(path.c_str(), O_RDONLY | kOpenFlags);
    case OpenMode::ReadNoFollow: return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags);
    case OpenMode::WriteNoFollow: return ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | kOpenFlags);
    case OpenMode::CreateNew:
    case OpenMode::CreateStaged:
      // O_EXCL creates it only where no name is, link included.
      return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0644);
  }
  return -1;
}

// Opening never takes a lock here, so another's open cannot stand in the way.
int OpenDescriptorSharingAll(const std::string& path) { return OpenDescriptor(path, OpenMode::Read); }

bool CloseDescriptor(int fd) { return ::close(fd) == 0; }

int DuplicateDescriptor(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool TryLock(int fd, LockKind kind) {
  const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

long ReadSomeAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long WriteSomeAt(int fd, std::uint64_t offset, const void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::pwrite(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

std::int64_t DescriptorSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

NameInfo DescribeDescriptor(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return {};
  return InfoOfStat(st);
}

bool SetDescriptorSize(int fd, std::uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool FlushDescriptor(int fd) { return ::fsync(fd) == 0; }

SoleEmptying EmptyIfSoleOpen(int fd) {
  // A write lease is granted only while no other descriptor is open on the file,
  // whatever locks the others took; an open by someone else meanwhile waits until the
  // lease is given back, straight after the cut. That open sends the lease holder a
  // signal, SIGIO unless told otherwise, which would end the program: this one is
  // ignored by default. A file system without leases, or another owner's file, cannot tell.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return SoleEmptying::Unknown;
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
    return errno == EAGAIN || errno == EBUSY ? SoleEmptying::OthersOpen : SoleEmptying::Unknown;
  }
  const bool cut = ::ftruncate(fd, 0) == 0;
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  return cut ? SoleEmptying::Emptied : SoleEmptying::Failed;
}

void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t size) {
  ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

void HintRandomReads(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM); }

void UseIdleIoPriority() { ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0)); }

bool RemoveName(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// rename replaces the name itself, so a link at `to` is replaced, never followed.
bool RenameOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link never replaces either, and
  // where there are no hard links (a memory card's) the name is looked at just before.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
  if (errno == EEXIST) return false;
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system that cannot flush a folder says EINVAL; its rename is as done as it gets.
  const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return flushed;
}

bool MakeFolderAt(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(::getpid()); }

// A card taken out leaves its mount point behind as an empty folder on the disk
// beneath: the mount table says whether a file system is mounted there.
bool IsMountedRoot(const std::string& root) { return MountTableHasRoot(ReadMountTable(), root) && VolumeAnswers(root); }

std::string ReadMountTable() {
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool VolumeAnswers(const std::string& root) {
  struct statvfs vfs {};
  return ::statvfs(root.c_str(), &vfs) == 0;
}
