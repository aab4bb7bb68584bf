#include "player_state.h"

#include "file_rules.h"
#include "file_system.h"
#include "text_table.h"

PlayerPaths PathsFromStartDir(const std::string& startDir) {
  PlayerPaths p;
  p.StartDir = startDir;
  const std::string sep(1, kPathSeparator);
  p.TempPicturePath = startDir + sep + "tmp.jpg";
  p.CaptureDir = startDir + sep + "capture" + sep;
  p.RecordPath = p.CaptureDir + "record.tag";
  return p;
}

bool ReopenRecording(PlayerState& state, FrameView& view) {
  if (state.fileState != FileState::NoFile) state.recording.close();
  FileHandle file = OpenHeldForReading(state.recordingPath);
  if (!file.isOpen()) {
    view.showErrorBox(MainTexts().fileError.shown());
    return false;
  }
  state.recording = std::move(file);
  return true;
}

bool StartRecording(PlayerState& state, FrameView& view) {
  if (!state.record.start(state.paths.RecordPath)) return false;
  view.setRecordIndicator(true);
  state.RecordingOn = true;
  return true;
}

void EndRecording(PlayerState& state, FrameView& view) {
  view.setRecordIndicator(false);
  state.record.close();
  state.RecordingOn = false;
}
