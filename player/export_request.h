#pragma once

#include <cstdint>
#include <string>

#include "export/video_export.h"

// The export of blocks `first` to `last` of the recording at `recordingPath` (the very
// file `identity` names) to `videoPath`, as the Export video dialog and vantrel-export
// both ask for it: the program's name and version and the computer's date and time for
// the manifest, each picture probed by the decoder, and with `annotated` the copy with
// each frame's number and recorded time drawn in (its band made here, on the calling
// thread, which must be the one the application runs on).
ExportRequest MakeExportRequest(const std::string& recordingPath, const FileIdentity& identity, std::uint32_t first,
                                std::uint32_t last, const std::string& videoPath, bool annotated = false);
