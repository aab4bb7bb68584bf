#include "timesync/volumes.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

const Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;

// Every drive letter in use whose volume answers in time (a card reader with no card in
// it does not), in letter order, removable ones first. A removable drive is shown by its
// letter alone, as "e:"; the others with their label.
std::vector<Volume> MountedVolumes() {
  std::vector<Volume> drives;
  std::vector<std::string> roots;
  const DWORD letters = ::GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(letters & (DWORD{1} << i))) continue;
    const wchar_t root[] = {static_cast<wchar_t>(L'a' + i), L':', L'\\', L'\0'};
    const UINT type = ::GetDriveTypeW(root);
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) continue;
    Volume volume;
    volume.root = QString::fromWCharArray(root, 2);
    volume.removable = type == DRIVE_REMOVABLE;
    drives.push_back(volume);
    roots.push_back(volume.root.toStdString());
  }
  const std::vector<bool> answered = RootsAnswering(roots);
  std::vector<Volume> volumes;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (!answered[i]) continue;
    Volume volume = drives[i];
    wchar_t label[MAX_PATH + 1] = {};
    const std::wstring root = volume.root.toStdWString() + L"\\";
    if (!volume.removable &&
        ::GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
      volume.label = QString::fromWCharArray(label);
    }
    volumes.push_back(volume);
  }
  std::stable_partition(volumes.begin(), volumes.end(), [](const Volume& v) { return v.removable; });
  return volumes;
}
