#include "volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>

namespace {

// File systems that hold no user's files: kernel interfaces, memory-backed mounts,
// and the read-only images package managers mount by the dozen.
bool IsPseudoFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> pseudo = {
      "proc",     "sysfs",       "devtmpfs",  "devpts",     "tmpfs",   "ramfs",    "cgroup",
      "cgroup2",  "securityfs",  "pstore",    "debugfs",    "tracefs", "configfs", "fusectl",
      "mqueue",   "hugetlbfs",   "bpf",       "autofs",     "binfmt_misc", "efivarfs", "rpc_pipefs",
      "nsfs",     "selinuxfs",   "squashfs",  "fuse.portal", "fuse.gvfsd-fuse"};
  return pseudo.contains(type);
}

// A block device is removable when the kernel says so of it or of the disk it is part of.
bool IsRemovable(const QByteArray& device) {
  if (!device.startsWith("/dev/")) return false;
  const QString name = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath().section('/', -1);
  const QString sys = QFileInfo("/sys/class/block/" + name).canonicalFilePath();
  if (sys.isEmpty()) return false;
  for (const QString& dir : {sys, QFileInfo(sys).path()}) {
    QFile flag(dir + "/removable");
    if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1") return true;
  }
  return false;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
  std::vector<Volume> volumes;
  for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
    if (!info.isValid() || !info.isReady() || IsPseudoFileSystem(info.fileSystemType())) continue;
    volumes.push_back({info.rootPath(), info.name(), IsRemovable(info.device())});
  }
  std::stable_partition(volumes.begin(), volumes.end(), [](const Volume& v) { return v.removable; });
  return volumes;
}

int VolumeIndexFor(const std::vector<Volume>& volumes, const QString& path) {
  const QString target = QDir::cleanPath(path);
  int best = -1;
  int bestLength = -1;
  for (int i = 0; i < static_cast<int>(volumes.size()); ++i) {
    const QString root = QDir::cleanPath(volumes[static_cast<std::size_t>(i)].root);
    const bool inside = root == "/" || target == root || target.startsWith(root + "/");
    if (inside && root.size() > bestLength) {
      best = i;
      bestLength = static_cast<int>(root.size());
    }
  }
  return best;
}
