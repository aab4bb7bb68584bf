#pragma once

#include <functional>
#include <string>

#include "handover/json_line.h"

// The action log, capture/actions.log: one JSON object a line for each thing the user
// had the player do that leaves a trace (an opening, a capture, a record, an export, a
// clock file, a report), appended and flushed to the disk as the action completes, so
// what was done survives a crash. It names files and their SHA-256, never holds picture
// data, and the user may delete it at any time: the next action starts a new one.
class ActionLog {
 public:
  // The computer's date and time as the line shows it.
  using Clock = std::function<std::string()>;
  // Tells the user a line could not be written.
  using FailureReport = std::function<void()>;

  // A log at `path`; `clock` stamps each line, `reportFailure` says a line was lost.
  ActionLog(std::string path, Clock clock, FailureReport reportFailure);

  // Appends {"time":…,"action":`action`, then `details`' members} as one line. A line
  // that cannot be written is reported once, and not again until a line is written:
  // a folder or a full disk at the log's name costs the user one box, never the action.
  bool write(const std::string& action, const JsonLine& details);

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  Clock m_clock;
  FailureReport m_reportFailure;
  bool m_failing = false;
};

// The lines of the log at `path` that mention the recording `source` (its "source"
// member), in their order; none when the log cannot be read.
std::vector<std::string> ActionLinesForSource(const std::string& path, const std::string& source);
