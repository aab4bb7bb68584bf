#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "export/video_export.h"

// What the Export video dialog and vantrel-export both tell the user: why a stretch and
// a name are refused before any file is written, and how an export ended.

struct ExportRefusal {
  enum class Kind { None, NoSuchFrame, FromAfterTo, NoName, NameIsFolder, NoFolder, NameRefused, NameTaken };
  Kind kind = Kind::None;
  // For NameRefused: the character the target's file system does not take.
  char character = 0;
  // For NoFolder: the folder named.
  std::string folder{};
};

// The first refusal that applies to exporting blocks `first` to `last` of a recording of
// `frameCount` blocks to `videoPath`: a frame past the end, From after To, no name, a
// name that is a folder, a folder to save in that is not there (or is a file), a name
// the target's file system refuses, or a name (of any of the five files) already taken.
ExportRefusal RefuseExport(std::uint32_t frameCount, std::uint64_t first, std::uint64_t last,
                           const std::string& videoPath);

// The line that tells of `refusal`, for a recording of `frameCount` blocks.
QString ExportRefusalText(const ExportRefusal& refusal, std::uint32_t frameCount);

// The words for how an export to `videoPath` ended: where the video was saved (with
// each file's name and what it is for, and the blocks skipped and why), that
// nothing could be exported, or that it could not be saved and why; empty for a cancel.
std::string ExportOutcomeText(const ExportResult& result, const std::string& videoPath);
