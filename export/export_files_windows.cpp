#include "export/export_files.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::wstring Wide(const std::string& path) {
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

std::int64_t Ticks(const LARGE_INTEGER& t) { return static_cast<std::int64_t>(t.QuadPart) * 100; }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool SetGoneAtClose(HANDLE handle, bool gone) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = gone ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool SetHidden(HANDLE handle, bool hidden) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return false;
  const DWORD attributes =
      hidden ? basic.FileAttributes | FILE_ATTRIBUTE_HIDDEN : basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
  if (attributes == basic.FileAttributes) return true;
  // Times of zero are left as they are; attributes of zero would be too, so "none" is
  // said as FILE_ATTRIBUTE_NORMAL.
  FILE_BASIC_INFO change{};
  change.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &change, sizeof change) != 0;
}

// Gives the file open on `handle` the full path `to`; fails where any name `to` is.
bool RenameWithoutReplacing(HANDLE handle, const std::wstring& to) {
  // The name follows the structure's fixed part; the one character it counts holds the
  // terminator.
  const std::size_t nameBytes = to.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, to.data(), nameBytes);
  return ::SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

TargetVolume LookAtTarget(const std::string& folder) {
  TargetVolume volume;
  const std::wstring wide = Wide(folder);
  if (wide.empty()) return volume;
  ULARGE_INTEGER available{};
  if (::GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) {
    volume.spaceKnown = true;
    volume.freeBytes = available.QuadPart;
  }
  std::vector<wchar_t> root(MAX_PATH + 1);
  wchar_t name[MAX_PATH + 1] = {};
  if (::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())) &&
      ::GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1)) {
    const std::wstring kind(name);
    volume.fileSystem = kind == L"FAT32" || kind == L"FAT" ? TargetFileSystem::Fat
                        : kind == L"exFAT"                 ? TargetFileSystem::ExFat
                                                           : TargetFileSystem::Other;
  }
  return volume;
}

FileVersion VersionOf(int fd) {
  const HANDLE handle = HandleOf(fd);
  FILE_BASIC_INFO basic{};
  LARGE_INTEGER size{};
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileSizeEx(handle, &size)) {
    return {};
  }
  FileVersion version;
  version.known = true;
  version.size = static_cast<std::uint64_t>(size.QuadPart);
  version.modifiedNs = Ticks(basic.LastWriteTime);
  version.changedNs = Ticks(basic.ChangeTime);
  return version;
}

// The recording's times and size are all Windows tells here.
ChangeWatch::ChangeWatch(int) {}

ChangeWatch::~ChangeWatch() = default;

bool ChangeWatch::changed() { return false; }

// Windows has no unnamed files: the export's temporaries are named, and marked to go at
// their last close instead (MarkGoneAtClose).
int CreateUnnamedFile(const std::string&) { return -1; }

bool NameUnnamedFile(int, const std::string&) { return false; }

// The mark is the file's delete disposition, set through the handle: unlike a file
// opened to be deleted on close, it can be cleared again. The system removes a marked
// file when its last handle closes, also the handles of a process killed or ended.
bool MarkGoneAtClose(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE || !SetGoneAtClose(handle, true)) return false;
  // Out of the folder's usual view while it is written; it goes all the same if not.
  SetHidden(handle, true);
  return true;
}

// Renamed through the handle, so the very file written is the one named: the path it had
// is not looked up again.
bool KeepMarkedFileAs(int fd, const std::string& path) {
  const HANDLE handle = HandleOf(fd);
  const std::wstring to = Wide(path);
  if (handle == INVALID_HANDLE_VALUE || to.empty()) {
    errno = EINVAL;
    return false;
  }
  // The flush takes the new name to the medium with the file's own entry.
  if (SetGoneAtClose(handle, false) && SetHidden(handle, false) && RenameWithoutReplacing(handle, to) &&
      ::FlushFileBuffers(handle)) {
    return true;
  }
  const DWORD error = ::GetLastError();
  SetGoneAtClose(handle, true);
  errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EIO;
  return false;
}

bool WritePieces(const FileHandle& file, std::uint64_t offset, const BytePiece* pieces, std::size_t count) {
  // No gathered write for buffered files: the pieces are put together and written once.
  std::vector<std::uint8_t> joined;
  for (std::size_t k = 0; k < count; ++k) joined.insert(joined.end(), pieces[k].data, pieces[k].data + pieces[k].size);
  return joined.empty() || file.writeAt(offset, joined.data(), joined.size());
}

// The final flush writes everything through.
void WaitForWriteBack(int, std::uint64_t, std::uint64_t) {}
