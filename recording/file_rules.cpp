#include "file_rules.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// Every open is non-blocking, so a FIFO or device at a name cannot hang the window,
// and never a controlling terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

bool IsOwnKind(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A new, empty file at `path`. O_EXCL creates it only where no name is, link included.
FileHandle CreateExclusive(const std::string& path) {
  return FileHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0644));
}

// Opens the regular file `path` was found to be (`found`, from lstat) for writing, and
// checks that the name still leads to that same file: a link or FIFO put there in
// between is refused by O_NOFOLLOW, O_NONBLOCK and the check.
FileHandle OpenFound(const std::string& path, const struct stat& found) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | kOpenFlags));
  struct stat st {};
  if (!file.isOpen() || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || !SameFile(st, found)) {
    return FileHandle();
  }
  return file;
}

// Removes the name `path` (the link itself, never what it leads to) and creates the
// player's own file there.
FileHandle ReplaceName(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return FileHandle();
  return CreateExclusive(path);
}

bool TakeLock(const FileHandle& file, int kind) {
  for (;;) {
    if (::flock(file.fd(), kind | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool CloseChecked(FileHandle& file) { return ::close(file.release()) == 0; }

// The folder part of `path`: "/" for a file at the root, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FlushFolder(const std::string& folder) {
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.isOpen()) return false;
  // A file system that cannot flush a folder says EINVAL; its rename is as done as it gets.
  return ::fsync(dir.fd()) == 0 || errno == EINVAL;
}

// Mount points in the mount table escape a blank, a tab, a newline and a backslash
// as three octal digits.
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// `path` without trailing separators, "/" kept.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

FileHandle OpenHeldForReading(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | kOpenFlags));
  if (file.isOpen()) HoldShared(file);
  return file;
}

bool HoldShared(const FileHandle& file) { return file.isOpen() && TakeLock(file, LOCK_SH); }

FileHandle OpenOwnFile(const std::string& path) {
  // Looked at before it is opened, so nothing but a regular file is ever opened at all.
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) {
    return errno == ENOENT ? CreateExclusive(path) : FileHandle();
  }
  if (IsOwnKind(found)) return OpenFound(path, found);
  return ReplaceName(path);
}

OwnFileOutcome OpenOwnFileEmptied(const std::string& path, FileHandle& file) {
  file.close();
  struct stat found {};
  const bool exists = ::lstat(path.c_str(), &found) == 0;
  if (!exists && errno != ENOENT) return OwnFileOutcome::Failed;

  FileHandle opened;
  if (exists && S_ISREG(found.st_mode)) {
    // The lock comes first, even on a file with a second name: a file someone holds
    // stays exactly as it is.
    opened = OpenFound(path, found);
    if (!opened.isOpen()) return OwnFileOutcome::Failed;
    if (!TakeLock(opened, LOCK_EX)) return OwnFileOutcome::Locked;
    if (found.st_nlink != 1) opened = ReplaceName(path);
  } else {
    opened = exists ? ReplaceName(path) : CreateExclusive(path);
  }
  if (!opened.isOpen()) return OwnFileOutcome::Failed;
  // A new file is locked at once; should someone take it first, it is theirs.
  if (!TakeLock(opened, LOCK_EX)) return OwnFileOutcome::Locked;
  // Emptied in place rather than deleted, so a folder whose files cannot be deleted
  // still takes a new recording.
  if (::ftruncate(opened.fd(), 0) != 0) return OwnFileOutcome::Failed;
  file = std::move(opened);
  return OwnFileOutcome::Opened;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FileHandle file = OpenOwnFile(path);
  if (!file.isOpen()) return false;
  if (size > 0 && !file.writeAt(0, data, size)) return false;
  // Cut only what an older, longer content left behind.
  const std::int64_t now = file.size();
  if (now < 0) return false;
  if (static_cast<std::uint64_t>(now) != size && ::ftruncate(file.fd(), static_cast<off_t>(size)) != 0) return false;
  return CloseChecked(file);
}

FileHandle OpenOwnFileForReading(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags));
  struct stat st {};
  if (!file.isOpen() || ::fstat(file.fd(), &st) != 0 || !IsOwnKind(st)) return FileHandle();
  return file;
}

FileHandle CreateNewFile(const std::string& path) { return CreateExclusive(path); }

bool FinishNewFile(FileHandle& file, const std::string& path, bool written) {
  if (written && ::fsync(file.fd()) == 0 && CloseChecked(file)) return true;
  file.close();
  ::unlink(path.c_str());
  return false;
}

NewFileOutcome WriteNewFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FileHandle file = CreateNewFile(path);
  if (!file.isOpen()) return errno == EEXIST ? NewFileOutcome::Exists : NewFileOutcome::Failed;
  const bool written = size == 0 || file.writeAt(0, data, size);
  return FinishNewFile(file, path, written) ? NewFileOutcome::Written : NewFileOutcome::Failed;
}

bool ReplaceWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const std::string folder = FolderOf(path);
  const std::string base = folder + (folder == "/" ? "." : "/.") + NameOf(path) + "." + std::to_string(::getpid()) + ".";
  std::string temporary;
  FileHandle file;
  for (int n = 0; n < 100 && !file.isOpen(); ++n) {
    temporary = base + std::to_string(n);
    file = CreateExclusive(temporary);
    if (!file.isOpen() && errno != EEXIST) return false;
  }
  if (!file.isOpen()) return false;
  const bool written = (size == 0 || file.writeAt(0, data, size)) && ::fsync(file.fd()) == 0 && CloseChecked(file);
  // rename replaces the name itself, so a link at `path` is replaced, never followed.
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    file.close();
    ::unlink(temporary.c_str());
    return false;
  }
  return FlushFolder(folder);
}

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsMountedRoot(const std::string& root) {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  struct statvfs vfs {};
  return MountTableHasRoot(text.str(), root) && ::statvfs(root.c_str(), &vfs) == 0;
}

bool MountTableHasRoot(const std::string& mountInfo, const std::string& root) {
  // Each line: mount id, parent id, major:minor, root within the file system, mount point, ...
  const std::string wanted = WithoutTrailingSlash(root);
  std::istringstream lines(mountInfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, fsRoot, mountPoint;
    if (!(fields >> id >> parent >> device >> fsRoot >> mountPoint)) continue;
    if (WithoutTrailingSlash(UnescapeMountField(mountPoint)) == wanted) return true;
  }
  return false;
}
