#include "recording/open_recording.h"

#include <array>
#include <string>

#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/frame_loader.h"

OpenOutcome OpenRecording(PlayerState& state, FrameView& view, Prompts& prompts) {
  return OpenRecordingFrom(state, view, [&prompts] { return prompts.chooseFile(); });
}

OpenOutcome OpenRecordingFrom(PlayerState& state, FrameView& view, const std::function<std::string()>& choosePath) {
  if (state.fileState != FileState::NoFile) state.index.close();

  const std::string chosen = choosePath();
  if (chosen.empty()) return OpenOutcome::Cancelled;
  state.recordingPath = chosen;
  state.indexPath = IndexPathFor(chosen);
  // Whatever the picture area shows now is no frame of this recording.
  state.LoadedFrame = -1;
  state.PictureFrame = -1;
  view.frameLoadEnded();

  if (!ReopenRecording(state, view)) {
    state.fileState = FileState::FileError;
    return OpenOutcome::Failed;
  }

  // Read from the open handle, so a file of any size costs the same; 4 GiB and up
  // counts as 4 GiB - 1.
  const std::int64_t size = state.recording.size();
  const std::uint64_t fileSize = size < 0 ? 0 : static_cast<std::uint64_t>(size);

  // An index that opens but cannot be read (a folder of that name) counts as one that
  // cannot be opened.
  state.index = OpenHeldForReading(state.indexPath);
  std::array<std::uint8_t, kIndexFileSize> bytes{};
  const long n = state.index.isOpen() ? state.index.readUpTo(0, bytes.data(), bytes.size()) : -1;
  if (n < 0) {
    state.index.close();
    view.setLastFrameText("----");
  } else {
    ReadIndexWords(bytes.data(), static_cast<std::size_t>(n), state.indexTable);
    view.setLastFrameText(std::to_string(state.indexTable[kIndexLastFrameWord]));
  }

  state.setFrameCount(FrameCount(fileSize));
  view.setTotalText(std::to_string(state.FrameCount()));

  // A maximum below the current position pulls it down, which runs the slider's
  // change handler while FileState still holds its old value.
  view.setSliderMaximum(SliderPositionOf(state.FrameCount()));
  state.fileState = FileState::Loaded;
  // Opening the file being recorded got no shared lock while the record file held it
  // exclusively; the load below takes it, now that it is free.
  if (state.RecordingOn) EndRecording(state, view);
  state.CurrentFrame = 0;
  state.LastShownFrame = 0;
  LoadFrame(state, view, 0);
  return OpenOutcome::Opened;
}
