#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <string>

#include "recording/file_rules.h"
#include "recording/file_system.h"

const char kPathSeparator = '\\';
const bool kOpenFilesBlockOthers = true;
const bool kNamesRefuseFatCharacters = true;

// Windows keeps the Linux rules by share modes: a file the player only reads is opened
// sharing reading alone, so nobody writes to, empties or deletes it while the player
// holds it, and the player's own second handles still open. A lock is a byte-range
// lock on one byte far past any data: Windows enforces a locked range against reads and
// writes, so locking the data itself would keep every other reader out, where the
// Linux lock only keeps other locks out.

namespace {

// The program's UTF-8 path as Windows's wide string; empty for bytes that are not UTF-8.
std::wstring WidePath(const std::string& path) {
  if (path.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

void SetErrnoFromLastError() {
  switch (::GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EBUSY; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO;
  }
}

// Wraps an opened handle in a C library descriptor, which owns it from then on.
int DescriptorFor(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

int Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags, int fdFlags) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) {
    errno = ENOENT;
    return -1;
  }
  return DescriptorFor(::CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr), fdFlags);
}

NameInfo InfoOfHandle(HANDLE handle) {
  NameInfo info;
  BY_HANDLE_FILE_INFORMATION data{};
  if (!::GetFileInformationByHandle(handle, &data)) return info;
  const bool regular = ::GetFileType(handle) == FILE_TYPE_DISK &&
                       !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  info.kind = regular ? NameKind::Regular : NameKind::Other;
  info.links = data.nNumberOfLinks;
  info.identity = {true, data.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
  return info;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// The byte the locks are taken on: no recording reaches it.
constexpr std::uint64_t kLockByte = 0x7FFFFFFFFFFFFFFEull;

// One call moves at most this much, well inside a DWORD.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

}  // namespace

NameInfo LookAtName(const std::string& path) {
  NameInfo info;
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return info;
  // No access asked, so no one's share mode stands in the way; a link or folder is
  // looked at itself.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) info.kind = NameKind::Missing;
    return info;
  }
  info = InfoOfHandle(handle);
  ::CloseHandle(handle);
  return info;
}

int OpenDescriptor(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read:
      return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_RDONLY);
    case OpenMode::ReadNoFollow:
      // The player's own files, which their lock keeps: read beside the player's own
      // writing handle too, as when the previous record.tag is copied aside.
      return Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                  _O_RDONLY);
    case OpenMode::WriteNoFollow:
      return Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, _O_WRONLY);
    case OpenMode::CreateNew:
      return Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, _O_RDWR);
    case OpenMode::CreateStaged:
      // DELETE access lets the handle mark the file to go at its close and rename it.
      return Open(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, _O_RDWR);
  }
  return -1;
}

int OpenDescriptorSharingAll(const std::string& path) {
  return Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
              FILE_ATTRIBUTE_NORMAL, _O_RDONLY);
}

bool CloseDescriptor(int fd) { return ::_close(fd) == 0; }

int DuplicateDescriptor(int fd) { return ::_dup(fd); }

bool TryLock(int fd, LockKind kind) {
  OVERLAPPED lockByte = At(kLockByte);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return ::LockFileEx(HandleOf(fd), flags, 0, 1, 0, &lockByte) != 0;
}

long ReadSomeAt(int fd, std::uint64_t offset, void* buffer, std::size_t size) {
  OVERLAPPED at = At(offset);
  DWORD done = 0;
  if (::ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &done, &at)) {
    return static_cast<long>(done);
  }
  if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
  SetErrnoFromLastError();
  return -1;
}

long WriteSomeAt(int fd, std::uint64_t offset, const void* buffer, std::size_t size) {
  OVERLAPPED at = At(offset);
  DWORD done = 0;
  if (::WriteFile(HandleOf(fd), buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &done, &at)) {
    return static_cast<long>(done);
  }
  SetErrnoFromLastError();
  return -1;
}

std::int64_t DescriptorSize(int fd) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd), &size)) return -1;
  return size.QuadPart;
}

NameInfo DescribeDescriptor(int fd) {
  if (fd < 0) return {};
  return InfoOfHandle(HandleOf(fd));
}

bool SetDescriptorSize(int fd, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool FlushDescriptor(int fd) { return ::FlushFileBuffers(HandleOf(fd)) != 0; }

// Most other opens show as a refused open for writing before this, but not a reader that
// shares writing (a player that opened the file while its recorder held it). A second
// reader on the same file that shares writing only is refused while anyone else has it
// open to read, write or delete; held through the cut, it keeps new readers out too.
// An empty file has nothing to lose (and a new one is open for reading too, which would
// refuse that reader itself).
SoleEmptying EmptyIfSoleOpen(int fd) {
  const std::int64_t size = DescriptorSize(fd);
  if (size == 0) return SoleEmptying::Emptied;
  if (size < 0) return SoleEmptying::Failed;
  const HANDLE alone = ::ReOpenFile(HandleOf(fd), GENERIC_READ, FILE_SHARE_WRITE, 0);
  if (alone == INVALID_HANDLE_VALUE) {
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? SoleEmptying::OthersOpen : SoleEmptying::Unknown;
  }
  const bool emptied = SetDescriptorSize(fd, 0);
  ::CloseHandle(alone);
  return emptied ? SoleEmptying::Emptied : SoleEmptying::Failed;
}

// Read-ahead is chosen when a file is opened on Windows; the default serves.
// Windows writes back on its own schedule; the final flush does the rest.
void StartWriteBack(int, std::uint64_t, std::uint64_t) {}

void HintRandomReads(int) {}

void UseIdleIoPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN); }

bool RemoveName(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return false;
  if (::DeleteFileW(wide.c_str())) return true;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The rename replaces a link at `to` itself, and is written through before it returns.
bool RenameOver(const std::string& from, const std::string& to) {
  const std::wstring wideFrom = WidePath(from);
  const std::wstring wideTo = WidePath(to);
  if (wideFrom.empty() || wideTo.empty()) return false;
  return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  const std::wstring wideFrom = WidePath(from);
  const std::wstring wideTo = WidePath(to);
  if (wideFrom.empty() || wideTo.empty()) return false;
  if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH) != 0) return true;
  const DWORD error = ::GetLastError();
  errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EIO;
  return false;
}

// The rename was written through; a folder has nothing more to flush on Windows.
bool FlushFolder(const std::string&) { return true; }

bool MakeFolderAt(const std::string& path) {
  const std::wstring wide = WidePath(path);
  if (wide.empty()) return false;
  if (::CreateDirectoryW(wide.c_str(), nullptr)) return true;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

unsigned long ProcessNumber() { return ::GetCurrentProcessId(); }

// A drive letter whose medium is taken out is still a drive, but no longer answers.
bool IsMountedRoot(const std::string& root) {
  std::wstring wide = WidePath(root);
  if (wide.empty()) return false;
  if (wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
  const UINT type = ::GetDriveTypeW(wide.c_str());
  if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) return false;
  return ::GetVolumeInformationW(wide.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

// Drives have no mount table; the volume list asks the system for its drives.
std::string ReadMountTable() { return std::string(); }

bool VolumeAnswers(const std::string& root) { return IsMountedRoot(root); }
