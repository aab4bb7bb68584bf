#pragma once

#include <QString>
#include <vector>

struct Volume {
  QString root;   // mount point
  QString label;  // may be empty
  bool removable = false;
};

// The mounted, ready, real file systems (no pseudo file systems), removable ones first.
std::vector<Volume> MountedVolumes();

// Index of the volume that holds `path` (the deepest root that contains it), or -1.
int VolumeIndexFor(const std::vector<Volume>& volumes, const QString& path);
