#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "salvage/recovery_progress.h"
#include "salvage/source_stream.h"

// Recovering the frames of a damaged or formatted card, or of a recording that was
// never closed: one read-only pass over the source, then the recordings put back
// together in a folder of the user's, with a list of every block and a report.

struct RecoveryRequest {
  std::string source;        // an image file or a device
  std::string outputFolder;  // an existing folder, not on the source
  std::string programName;   // for the report: which face ran it
  // Threads checking pictures: 0, one per processor (at most 16); 1, the recovery's own
  // thread only.
  // The result is the same whatever the number.
  unsigned checkThreads = 0;
};

enum class RecoveryOutcome {
  Written,           // at least one recording was written
  NoneFound,         // the source holds no frame; only the report was written
  SourceUnreadable,  // the source could not be opened; nothing written
  OutputRefused,     // the output folder is missing or on the source; nothing written
  WriteFailed,       // a write failed; nothing written, nothing left behind
  Cancelled,         // stopped by the user; nothing written, nothing left behind
};

struct RecoveryResult {
  RecoveryOutcome outcome = RecoveryOutcome::SourceUnreadable;
  // The message for the user when the outcome is not Written, in the shown language.
  std::string message;
  RecoveryCounts counts;
  std::vector<std::string> recordingPaths;  // each RECOVERED_NN/RECOVERED_NN.DAT written
  std::string reportPath;
  std::string sourceDigest;  // hexadecimal SHA-256 of every byte read from the source
  // The ranges of the source skipped because reads there failed.
  std::vector<UnreadableRange> unreadable;
};

// Runs a whole recovery on the calling thread. `progress` is called from it after each
// large read and every few blocks written; `stop` ends it, leaving nothing behind.
RecoveryResult RecoverRecordings(const RecoveryRequest& request, const std::atomic<bool>& stop,
                                 const std::function<void(const RecoveryProgress&)>& progress);
