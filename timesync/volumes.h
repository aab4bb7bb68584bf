#pragma once

#include <QString>
#include <string>
#include <vector>

struct Volume {
  QString root;   // mount point, or a drive letter and its colon ("e:"), as shown
  QString label;  // may be empty
  bool removable = false;
  // The mount point in the file system's own bytes, which need not be UTF-8: what the
  // clock file is written under. Empty: the bytes of `root`.
  std::string rootBytes{};
};

// How long the volume list waits for a volume to answer before leaving it out.
constexpr int kVolumeAnswerMilliseconds = 500;

// The mounted, ready, real file systems (no pseudo file systems), removable ones first,
// read from the mount table as bytes (on Windows: the drive letters, a removable drive
// without a label). A volume that has not answered within
// kVolumeAnswerMilliseconds (a stale network share) is left out; the call takes no
// longer than that. Meant for a thread other than the window's.
std::vector<Volume> MountedVolumes();

// Which of `roots` answer within kVolumeAnswerMilliseconds, each asked on a thread of its
// own that is left behind should it never answer.
std::vector<bool> RootsAnswering(const std::vector<std::string>& roots);

// Whether two paths that differ only in letter case name the same file.
extern const Qt::CaseSensitivity kPathCase;

// The bytes a volume's clock file is written under.
std::string RootBytes(const Volume& volume);

// Index of the volume that holds `path` (the deepest root that contains it), or -1.
int VolumeIndexFor(const std::vector<Volume>& volumes, const QString& path);
