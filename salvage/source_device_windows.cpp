#include "salvage/source_device.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>
#include <winioctl.h>

#include "recording/file_system.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

bool IsVolumePath(const std::string& path) { return path.rfind("\\\\.\\", 0) == 0; }

}  // namespace

// Windows has no disk service to ask: an administrator opens what a user may not.
FileHandle OpenSourceReadOnly(const std::string& path, const std::atomic<bool>&, SourceOpening& outcome,
                              SourceFacts& facts, int& error, std::string& why) {
  why.clear();
  facts = {};
  facts.path = path;
  error = 0;
  if (!IsVolumePath(path)) {
    FileHandle file(OpenDescriptor(path, OpenMode::Read));
    if (!file.isOpen()) {
      error = errno;
      outcome = error == ENOENT ? SourceOpening::Missing
                : error == EACCES ? SourceOpening::NotPermitted
                                  : SourceOpening::Failed;
      return {};
    }
    const NameInfo info = DescribeDescriptor(file.fd());
    if (info.kind != NameKind::Regular) {
      outcome = SourceOpening::NotSource;
      return {};
    }
    facts.size = static_cast<std::uint64_t>(file.size());
    outcome = SourceOpening::Opened;
    return file;
  }
  // A volume (\\.\E:) or a whole disk (\\.\PhysicalDrive1): others keep reading and
  // writing it meanwhile, so opening it changes nothing for them.
  HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    error = static_cast<int>(code);
    outcome = code == ERROR_ACCESS_DENIED                                 ? SourceOpening::NotPermitted
              : code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? SourceOpening::Missing
                                                                          : SourceOpening::Failed;
    return {};
  }
  GET_LENGTH_INFORMATION length{};
  DWORD done = 0;
  if (::DeviceIoControl(h, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &done, nullptr)) {
    facts.size = static_cast<std::uint64_t>(length.Length.QuadPart);
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(h);
    outcome = SourceOpening::Failed;
    return {};
  }
  facts.isDevice = true;
  outcome = SourceOpening::Opened;
  return FileHandle(fd);
}

bool FolderIsOnSource(const std::string& folder, const SourceFacts& facts) {
  // A volume source \\.\E: holds every folder under E:. Which volumes lie on a whole
  // disk (\\.\PhysicalDriveN) the system tells only through the volumes' extents,
  // which this does not ask.
  const std::string& p = facts.path;
  if (!IsVolumePath(p) || p.size() != 6 || p[5] != ':' || folder.size() < 2 || folder[1] != ':') return false;
  return std::toupper(static_cast<unsigned char>(folder[0])) == std::toupper(static_cast<unsigned char>(p[4]));
}

std::vector<RemovableDrive> ListRemovableDrives() {
  std::vector<RemovableDrive> drives;
  const DWORD letters = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if ((letters & (1u << i)) == 0) continue;
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\";
    if (::GetDriveTypeW(root.c_str()) != DRIVE_REMOVABLE) continue;
    ULARGE_INTEGER total{};
    if (!::GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr)) continue;  // no card in it
    drives.push_back({std::string("\\\\.\\") + static_cast<char>('A' + i) + ":", total.QuadPart, {}});
  }
  return drives;
}
