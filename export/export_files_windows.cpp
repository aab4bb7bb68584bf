#include "export/export_files.h"

#include <windows.h>

#include <io.h>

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
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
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

// Windows has no unnamed files: the export falls back to temporary names.
int CreateUnnamedFile(const std::string&) { return -1; }

bool NameUnnamedFile(int, const std::string&) { return false; }

bool WritePieces(const FileHandle& file, std::uint64_t offset, const BytePiece* pieces, std::size_t count) {
  // No gathered write for buffered files: the pieces are put together and written once.
  std::vector<std::uint8_t> joined;
  for (std::size_t k = 0; k < count; ++k) joined.insert(joined.end(), pieces[k].data, pieces[k].data + pieces[k].size);
  return joined.empty() || file.writeAt(offset, joined.data(), joined.size());
}

// The final flush writes everything through.
void WaitForWriteBack(int, std::uint64_t, std::uint64_t) {}
