#include "recording/player_state.h"

#include <filesystem>
#include <system_error>

#include "recording/file_rules.h"
#include "recording/file_system.h"

PlayerPaths PathsFromStartDir(const std::string& startDir) {
  PlayerPaths p;
  p.StartDir = startDir;
  const std::string sep(1, kPathSeparator);
  p.TempPicturePath = startDir + sep + "tmp.jpg";
  p.CaptureDir = startDir + sep + "capture" + sep;
  p.RecordPath = p.CaptureDir + "record.tag";
  return p;
}

namespace {

bool Reopen(PlayerState& state, FrameView& view, bool regularOnly) {
  if (state.fileState != FileState::NoFile) state.recording.close();
  FileHandle file = OpenHeldForReading(state.recordingPath, state.recordingHeld);
  const NameInfo opened = file.isOpen() ? DescribeDescriptor(file.fd()) : NameInfo();
  // A folder opens for reading here, but is no recording: every read of it fails, and
  // its size reads as the largest a file can have.
  std::error_code error;
  const bool folder =
      opened.kind == NameKind::Other && std::filesystem::is_directory(std::filesystem::u8path(state.recordingPath), error);
  if (!file.isOpen() || folder || (regularOnly && opened.kind != NameKind::Regular)) {
    view.reportFault(RecordingFault::ReopenFailed);
    return false;
  }
  if (!SameFile(opened.identity, state.recordingIdentity)) ++state.recordingReplacements;
  state.recordingIdentity = opened.identity;
  state.recording = std::move(file);
  return true;
}

}  // namespace

bool ReopenRecording(PlayerState& state, FrameView& view) { return Reopen(state, view, false); }

bool ReopenAfterFailedRead(PlayerState& state, FrameView& view) { return Reopen(state, view, true); }

void HoldRecording(PlayerState& state) {
  if (!state.recordingHeld) state.recordingHeld = HoldShared(state.recording);
}

bool StartRecording(PlayerState& state, FrameView& view) {
  // The recording shown is held first, so a record.tag this player plays is never the
  // one emptied.
  HoldRecording(state);
  if (!state.record.start(state.paths.RecordPath)) return false;
  view.setRecordIndicator(true);
  state.RecordingOn = true;
  return true;
}

bool EndRecording(PlayerState& state, FrameView& view) {
  view.setRecordIndicator(false);
  const bool whole = state.record.finish();
  state.RecordingOn = false;
  if (!whole) view.reportFault(RecordingFault::RecordNotWhole);
  return whole;
}
