#pragma once

#include <optional>
#include <string>

class QMimeData;

// The path, in the file system's own bytes, of the one existing local file (not a
// folder) that a drop carries; nothing for several files, a folder or a URL that is
// not a local file.
std::optional<std::string> DroppedFilePath(const QMimeData* data);
