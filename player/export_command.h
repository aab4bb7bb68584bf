#pragma once

#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "export/video_export.h"

// What vantrel-export's command line asks for: an export, the help or the version, or
// nothing, with the reason and the usage.
struct ExportCommandLine {
  enum class Action { Export, Help, Version, Refused };
  Action action = Action::Export;
  // In the program's path form.
  std::string recording;
  std::string video;
  // The stretch, as given (a number too large for any frame stays too large); the
  // recording's first and last frame where not given.
  std::optional<std::uint64_t> from;
  std::optional<std::uint64_t> to;
  // The result as JSON on standard output.
  bool json = false;
  // Also the annotated copy, as the dialog's choice writes it.
  bool burnIn = false;
  // The help or the version, or why the line is refused and the usage.
  QString text;
};

// Reads `arguments` (the program's name first); `paths[i]` is `arguments[i]` in the
// program's path form.
ExportCommandLine ReadExportCommandLine(const QStringList& arguments, const std::vector<std::string>& paths);

// Runs the export `commandLine` asks for, with the Export video dialog's refusals and
// messages: its progress and its outcome as lines on `err`, and with json the result
// (the files with their SHA-256, the counts) on `out`. `control` lets a signal cancel
// it. The exit status: 0 written, 1 refused, cancelled or failed.
int RunExportCommand(const ExportCommandLine& commandLine, std::FILE* out, std::FILE* err, ExportControl& control);
