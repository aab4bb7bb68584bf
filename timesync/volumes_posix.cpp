#include "timesync/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "look/qt_path.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"

const Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;

namespace {

// File systems that hold no user's files: kernel interfaces, memory-backed mounts,
// and the read-only images package managers mount by the dozen.
bool IsPseudoFileSystem(const QByteArray& type) {
  // Never freed: the drive list's worker may still be reading it when the program ends.
  static const auto* const pseudo = new QSet<QByteArray>{
      "proc",    "sysfs",      "devtmpfs", "devpts",      "tmpfs",          "ramfs",    "cgroup",
      "cgroup2", "securityfs", "pstore",   "debugfs",     "tracefs",        "configfs", "fusectl",
      "mqueue",  "hugetlbfs",  "bpf",      "autofs",      "binfmt_misc",    "efivarfs", "rpc_pipefs",
      "nsfs",    "selinuxfs",  "squashfs", "fuse.portal", "fuse.gvfsd-fuse"};
  return pseudo->contains(type);
}

// A block device is removable when the kernel says so of it or of the disk it is part of.
bool IsRemovable(const QByteArray& device) {
  if (!device.startsWith("/dev/")) return false;
  const QString name = QFileInfo(PathToQt(device.toStdString())).canonicalFilePath().section('/', -1);
  const QString sys = QFileInfo("/sys/class/block/" + name).canonicalFilePath();
  if (sys.isEmpty()) return false;
  for (const QString& dir : {sys, QFileInfo(sys).path()}) {
    QFile flag(dir + "/removable");
    if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1") return true;
  }
  return false;
}

// The device a source names, links followed; the source itself when it is no device.
QByteArray CanonicalDevice(const QByteArray& source) {
  if (!source.startsWith("/dev/")) return source;
  const QString canonical = QFileInfo(PathToQt(source.toStdString())).canonicalFilePath();
  return canonical.isEmpty() ? source : QByteArray::fromStdString(PathFromQt(canonical));
}

// Labels of the file systems that have one, by device: the system names a link after
// each label, with a blank and other bytes written as \xHH.
QHash<QByteArray, QString> LabelsByDevice() {
  QHash<QByteArray, QString> labels;
  const QDir dir("/dev/disk/by-label");
  for (const QFileInfo& link : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    const QByteArray name = QByteArray::fromStdString(PathFromQt(link.fileName()));
    QByteArray label;
    for (int i = 0; i < name.size(); ++i) {
      bool ok = false;
      const bool escape = i + 3 < name.size() && name[i] == '\\' && name[i + 1] == 'x';
      const int byte = escape ? name.mid(i + 2, 2).toInt(&ok, 16) : 0;
      if (ok) {
        label.append(static_cast<char>(byte));
        i += 3;
      } else {
        label.append(name[i]);
      }
    }
    labels.insert(QByteArray::fromStdString(PathFromQt(link.canonicalFilePath())), QString::fromUtf8(label));
  }
  return labels;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
  // The last mount at a mount point is the one seen there.
  std::vector<MountEntry> mounts;
  for (MountEntry& m : ParseMountTable(ReadMountTable())) {
    if (IsPseudoFileSystem(QByteArray::fromStdString(m.type))) continue;
    mounts.erase(std::remove_if(mounts.begin(), mounts.end(),
                                [&m](const MountEntry& seen) { return seen.mountPoint == m.mountPoint; }),
                 mounts.end());
    mounts.push_back(std::move(m));
  }

  std::vector<std::string> roots;
  for (const MountEntry& m : mounts) roots.push_back(m.mountPoint);
  const std::vector<bool> answered = RootsAnswering(roots);

  const QHash<QByteArray, QString> labels = LabelsByDevice();
  std::vector<Volume> volumes;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    if (!answered[i]) continue;
    const QByteArray source = QByteArray::fromStdString(mounts[i].source);
    Volume v;
    v.root = PathToQt(mounts[i].mountPoint);
    v.rootBytes = mounts[i].mountPoint;
    v.label = labels.value(CanonicalDevice(source));
    v.removable = IsRemovable(source);
    volumes.push_back(std::move(v));
  }
  std::stable_partition(volumes.begin(), volumes.end(), [](const Volume& v) { return v.removable; });
  return volumes;
}
