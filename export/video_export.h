#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "export/avi_layout.h"
#include "recording/file_system.h"

// Exports a stretch of a recording as NAME.avi, a Motion-JPEG video whose frames are the
// recording's picture bytes unchanged, with NAME.srt (each frame's number and recorded
// time as subtitles), NAME.frames.csv (every block of the stretch, its picture's SHA-256
// and what became of it), NAME.sha256 (checks the other three with `sha256sum -c`) and
// NAME.txt (a manifest: the source, the stretch, the counts, the program and the time).

// Tells whether a picture decodes and, when it does, its width and height. Called on
// a helper thread of the export.
using PictureProbe =
    std::function<bool(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height)>;

struct ExportRequest {
  std::string recordingPath;
  // When known, only this very file is read: the one the player has open, never one
  // put at its name since.
  FileIdentity identity;
  // The stretch: block indexes, both included.
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  // NAME.avi; the other files are named after it, in the same folder.
  std::string videoPath;
  std::string program;     // name and version, for the manifest
  std::string exportedAt;  // the computer's date and time, for the manifest
  std::uint64_t partBytes = kAviPartBytes;
  // Without one, every picture counts as decoding and the video is 640x480.
  PictureProbe probe;
  // Runs on the export's thread after each block read, with the count so far (tests).
  std::function<void(std::uint32_t)> afterBlock;
};

// Shared by the export and whoever watches it from another thread.
struct ExportControl {
  std::atomic<bool> cancel{false};
  std::atomic<std::uint32_t> blocksDone{0};
  std::atomic<std::uint32_t> blocksTotal{0};
};

enum class ExportOutcome {
  Written,
  Cancelled,
  NameTaken,        // one of the five names exists already: nothing is replaced
  NothingToExport,  // every header of the stretch is damaged
  Failed,           // a read, a write, a flush or the stretch itself failed
};

struct ExportResult {
  ExportOutcome outcome = ExportOutcome::Failed;
  std::uint32_t exported = 0;
  std::uint32_t skipped = 0;
  AviStreamInfo stream;
};

// The five files of an export to `videoPath`.
struct ExportPaths {
  std::string video;
  std::string subtitles;
  std::string frameList;
  std::string checksums;
  std::string manifest;
};

// NAME.avi, NAME.srt, NAME.frames.csv, NAME.sha256, NAME.txt, where NAME is `videoPath`
// without its ".avi" (any case).
ExportPaths ExportPathsFor(const std::string& videoPath);

// True when something has any of the five names of an export to `videoPath`.
bool ExportNamesTaken(const std::string& videoPath);

// The frame rate of `frames` frames recorded over `seconds` seconds, as a reduced
// fraction, and never below one frame a second (a stretch within one second included).
AviStreamInfo RateForStretch(std::uint32_t frames, std::int64_t seconds);

// Runs the export on the calling thread (with helper threads of its own for hashing).
// Nothing appears under any of the five names unless all are whole and flushed; on any
// failure or cancel every temporary file is removed.
ExportResult ExportVideo(const ExportRequest& request, ExportControl& control);
