#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "export/avi_layout.h"
#include "export/export_files.h"
#include "picture/jpeg_decoder.h"
#include "recording/file_system.h"

// Exports a stretch of a recording as NAME.avi, a Motion-JPEG video whose frames are the
// recording's picture bytes unchanged, with NAME.srt (each frame's number and recorded
// time as subtitles), NAME.frames.csv (every block of the stretch, its picture's SHA-256
// and what became of it), NAME.sha256 (checks the other three with `sha256sum -c`) and
// NAME.txt (a manifest: the source, the stretch, the counts, the program and the time).
// When asked, a sixth file: NAME.annotated.avi, a copy made from the video's pictures
// with each frame's number and recorded time drawn in (see annotated_copy.h).

class FrameBand;

// Tells whether a picture decodes wholly, in part or not at all and, when it decodes,
// its width and height (CheckPicture). Called on helper threads of the export, several
// at once.
using PictureProbe = std::function<PictureSoundness(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                                                    std::uint32_t& height)>;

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
  // Where to remember a target folder whose file system makes no unnamed files, so the
  // next start removes what an export cut short there leaves (see stale_exports.h);
  // nothing is remembered when empty.
  std::string staleFoldersList;
  // Tells what the target folder's file system is and holds; LookAtTarget without one.
  std::function<TargetVolume(const std::string& folder)> lookAtTarget;
  // Runs on the export's thread after each block read, with the count so far (tests).
  std::function<void(std::uint32_t)> afterBlock;
  // When set, NAME.annotated.avi is written too, its pictures' bands drawn by this.
  std::shared_ptr<const FrameBand> band;
};

// Shared by the export and whoever watches it from another thread.
struct ExportControl {
  std::atomic<bool> cancel{false};
  // Set once the export has begun to put its files in place: from then on it finishes.
  std::atomic<bool> placing{false};
  std::atomic<std::uint32_t> blocksDone{0};
  std::atomic<std::uint32_t> blocksTotal{0};
};

// Asks the export to stop. True when it stops and keeps nothing; false when it had
// already begun to put its files in place, so it finishes and its result says so.
bool CancelExport(ExportControl& control);

enum class ExportOutcome {
  Written,
  Cancelled,
  NameTaken,        // one of the export's names exists already: nothing is replaced
  NothingToExport,  // every header of the stretch is damaged
  Failed,           // a read, a write, a flush or the stretch itself failed
};

// Why an export failed, each with its own line for the user.
enum class ExportFailure {
  None,
  SourceUnreadable,  // a read of the recording failed
  SourceChanged,     // the recording changed, or is another file, while it was exported
  NotEnoughSpace,    // known before the first byte: the files do not fit the target
  TooLargeForFat,    // known before the first byte: the video passes FAT's 4 GiB - 1
  TargetFull,        // the target filled up while writing
  TooLargeForTarget, // the target refused a file that large
  NameRefused,       // the target's file system does not take a character of the name
  NameIsFolder,      // the name to save as ends in a separator: there is no file name
  WriteFailed,       // any other write or flush
};

struct ExportResult {
  ExportOutcome outcome = ExportOutcome::Failed;
  ExportFailure failure = ExportFailure::None;
  std::uint64_t neededBytes = 0;  // NotEnoughSpace, TooLargeForFat
  std::uint64_t freeBytes = 0;    // NotEnoughSpace
  char refusedCharacter = 0;      // NameRefused
  std::uint32_t exported = 0;
  std::uint32_t skipped = 0;
  AviStreamInfo stream;
  bool annotated = false;  // NAME.annotated.avi was written too
};

// The files of an export to `videoPath`: five, and the annotated copy when asked for.
struct ExportPaths {
  std::string video;
  std::string subtitles;
  std::string frameList;
  std::string checksums;
  std::string manifest;
  std::string annotated;
};

// NAME.avi, NAME.srt, NAME.frames.csv, NAME.sha256, NAME.txt and NAME.annotated.avi,
// where NAME is `videoPath` without its ".avi" (any case).
ExportPaths ExportPathsFor(const std::string& videoPath);

// True when something has any of the six names of an export to `videoPath`: the copy's
// too, so a copy left from another export never sits beside a video it was not made from.
bool ExportNamesTaken(const std::string& videoPath);

// True when `videoPath` names a file: something is left of its name once ".avi" is
// taken off (a name ending in a separator has nothing).
bool ExportNameIsFile(const std::string& videoPath);

// The first character of `name` the file system `kind` refuses in a file name, or 0:
// FAT's and exFAT's, and on Windows every file system's.
char RefusedNameCharacter(const std::string& name, TargetFileSystem kind);

// Gigabytes (10^9 bytes) with one decimal, rounded up or down.
std::string GigabytesText(std::uint64_t bytes, bool roundUp);

// The frame rate of `frames` frames whose first and last were recorded `seconds` apart:
// the frames' intervals over that span, so the video lasts as long as the recording.
// Never below one frame a second; a stretch within one second counts as one second. A
// rate below five a second within 0.4 % of a whole twelfth of a frame a
// second is that twelfth: players take such slow rates for the nearest "standard" one,
// and time the frames by it, which must then be the rate in the file.
AviStreamInfo RateForStretch(std::uint32_t frames, std::int64_t seconds);

// Runs the export on the calling thread (with helper threads of its own for hashing).
// Nothing appears under any of the export's names unless all are whole and flushed; on any
// failure or cancel every temporary file is removed.
ExportResult ExportVideo(const ExportRequest& request, ExportControl& control);
