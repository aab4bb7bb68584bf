#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <string>

#include "handover/action_lines.h"
#include "handover/action_log.h"
#include "handover/file_digest.h"
#include "jobs/background_job.h"
#include "recording/bookmark_file.h"
#include "recording/player_state.h"
#include "recording/prompts.h"

struct ExportResult;

// What the main window tells the action log, each as its action completes: the facts
// are gathered here from the player state and the files written, so the window only
// says what happened. A line that cannot be written costs one "Can't write the action
// log!" box, never the action.
class ActionRecorder : public QObject {
 public:
  // The log is `state`'s CaptureDir + "actions.log"; `prompts` shows its one error box.
  ActionRecorder(const PlayerState& state, Prompts& prompts, QObject* parent = nullptr);

  // The computer's clock each line is stamped with; tests set their own.
  void setClock(std::function<QDateTime()> clock) { m_now = std::move(clock); }

  // The recording just opened.
  void opened();
  // A capture of the frame shown, saved to `file`.
  void captured(const std::string& file);
  // Record started, or stopped; the stop's line follows once record.tag is hashed, off
  // the window's thread.
  void recordStarted();
  void recordStopped();
  // An export of `first`..`last` to `videoPath` that ended with `result`: its files
  // and their SHA-256, three of them read from the export's own checksum file.
  void exported(std::uint32_t first, std::uint32_t last, const std::string& videoPath, const ExportResult& result);
  // The clock file written at `file`, holding the computer's time `at`.
  void timeSynced(const std::string& file, const QDateTime& at);
  // An examination report written to `file` for the open recording.
  void reported(const std::string& source, const std::string& file);

  // A bookmark of the open recording set, its note edited, or removed (`change`: "set",
  // "note", "removed").
  void bookmarked(const std::string& change, const Bookmark& bookmark);

  // What this run captured and exported, in order, from every recording.
  const std::vector<CaptureFacts>& captures() const { return m_captures; }
  const std::vector<ExportFacts>& exports() const { return m_exports; }

  // True while a record.tag is being hashed for its stop line.
  bool hashing() const { return m_recordHash.running(); }
  const ActionLog& log() const { return m_log; }

 private:
  const PlayerState& m_state;
  std::function<QDateTime()> m_now;
  ActionLog m_log;
  std::vector<CaptureFacts> m_captures;
  std::vector<ExportFacts> m_exports;
  // The recording shown when Record started, which the stop's line names.
  std::string m_recordSource;
  BackgroundJob<FileDigest> m_recordHash;
};

// The computer's date and time as the log and the report give it: ISO 8601 to the
// second, with its offset from UTC.
std::string LocalTimeText(const QDateTime& at);
