#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "handover/json_line.h"
#include "recording/file_system.h"

// The members of each kind of action-log line; the log adds the time and the action's
// name in front. Every line about a recording names it as "source".

// The action names, as the log writes them.
inline constexpr const char* kOpenAction = "open";
inline constexpr const char* kCaptureAction = "capture";
inline constexpr const char* kRecordStartAction = "record_start";
inline constexpr const char* kRecordStopAction = "record_stop";
inline constexpr const char* kExportAction = "export";
inline constexpr const char* kTimeSyncAction = "time_sync";
inline constexpr const char* kReportAction = "report";
inline constexpr const char* kBookmarkAction = "bookmark";

// A recording opened: its path, size in bytes, the file's identity on its device
// (device and file number, so a file put at the same name later is told apart) and its
// frame count.
JsonLine OpenedLine(const std::string& source, std::int64_t size, const FileIdentity& identity,
                    std::uint32_t frameCount);

// A frame of the recording shown and saved as a picture: the block index, its frame
// number and recorded date and time as shown, and the file with its SHA-256.
struct CaptureFacts {
  std::string source;
  std::int64_t frame = 0;
  std::string frameNumber;
  std::string date;
  std::string time;
  std::string file;
  std::string sha256;
};
JsonLine CaptureLine(const CaptureFacts& facts);

// Record started: the record file and the block shown when it started.
JsonLine RecordStartLine(const std::string& source, const std::string& file, std::int64_t frame);

// Record stopped: the frames the record file holds and its SHA-256 (empty when it
// could not be read back).
JsonLine RecordStopLine(const std::string& source, const std::string& file, std::uint64_t frames,
                        const std::string& sha256);

// One file an export wrote: what it is, where, and its SHA-256.
// The roles of an export's video and of the copy made from it with the time drawn in.
inline constexpr char kVideoRole[] = "video";
inline constexpr char kAnnotatedCopyRole[] = "annotated_copy";

struct WrittenFile {
  std::string role;
  std::string path;
  std::string sha256;
};

// An export: the stretch by block index, the frames exported and skipped, each file.
struct ExportFacts {
  std::string source;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t exported = 0;
  std::uint32_t skipped = 0;
  std::vector<WrittenFile> files;
};
JsonLine ExportLine(const ExportFacts& facts);

// The clock file written, and the computer's time it holds (to the minute).
JsonLine TimeSyncLine(const std::string& file, const std::string& pcTime);

// An examination report written for `source`, and its SHA-256.
JsonLine ReportLine(const std::string& source, const std::string& file, const std::string& sha256);

// A bookmark set, its note edited, or removed ("set", "note", "removed"): the block
// index, its frame number and recorded date and time, and the note.
JsonLine BookmarkLine(const std::string& source, const std::string& change, std::uint32_t frame,
                      std::int32_t frameNumber, const std::string& recordedTime, const std::string& note);
