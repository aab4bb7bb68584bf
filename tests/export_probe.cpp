// An export as the player's worker runs it, in a process of its own, held after one block
// so that a test can kill it in the middle of its writing:
//   export_probe RECORDING
// reads one line "export N VIDEO" and exports the whole of RECORDING to VIDEO (the rest
// of the line). Once block N has been read it prints "writing" and waits for a line:
// "go" lets the export go on, "cancel" cancels it. Then it prints the outcome: "written",
// "cancelled" or "failed".

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "export/video_export.h"
#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string line;
  if (!std::getline(std::cin, line)) return 2;
  std::istringstream words(line);
  std::string command;
  std::uint32_t holdAt = 0;
  if (!(words >> command >> holdAt) || command != "export") return 2;
  std::string video;
  std::getline(words >> std::ws, video);

  ExportRequest request;
  request.recordingPath = argv[1];
  const std::int64_t size = FileHandle(OpenDescriptor(request.recordingPath, OpenMode::Read)).size();
  if (size <= 0 || video.empty()) return 2;
  request.first = 0;
  request.last = FrameCount(static_cast<std::uint64_t>(size)) - 1;
  request.videoPath = video;
  request.program = "export_probe";
  request.exportedAt = "2026-12-26 12:00:00";
  ExportControl control;
  request.afterBlock = [&](std::uint32_t done) {
    if (done != holdAt) return;
    Say("writing");
    std::string answer;
    if (std::getline(std::cin, answer) && answer == "cancel") CancelExport(control);
  };
  switch (ExportVideo(request, control).outcome) {
    case ExportOutcome::Written: Say("written"); break;
    case ExportOutcome::Cancelled: Say("cancelled"); break;
    default: Say("failed");
  }
  return 0;
}
