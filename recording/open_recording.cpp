#include "open_recording.h"

#include <array>
#include <string>

#include "frame_loader.h"

std::string IndexPathFor(const std::string& recordingPath) {
  const auto slash = recordingPath.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : recordingPath.substr(0, slash + 1);
  return dir + "INDEX.CFG";
}

void OpenRecording(PlayerState& state, FrameView& view, Prompts& prompts) {
  OpenRecordingFrom(state, view, [&prompts] { return prompts.chooseFile(); });
}

void OpenRecordingFrom(PlayerState& state, FrameView& view, const std::function<std::string()>& choosePath) {
  if (state.fileState != FileState::NoFile) state.index.close();

  const std::string chosen = choosePath();
  if (chosen.empty()) return;
  state.recordingPath = chosen;
  state.indexPath = IndexPathFor(chosen);

  if (!ReopenRecording(state, view)) {
    state.fileState = FileState::FileError;
    return;
  }

  // Read from the open handle, so a file of any size costs the same; 4 GiB and up
  // counts as 4 GiB - 1.
  const std::int64_t size = state.recording.size();
  const std::uint64_t fileSize = size < 0 ? 0 : static_cast<std::uint64_t>(size);

  state.index = FileHandle::OpenReadOnly(state.indexPath);
  if (!state.index.isOpen()) {
    view.setLastFrameText("----");
  } else {
    std::array<std::uint8_t, kIndexFileSize> bytes{};
    const long n = state.index.readUpTo(0, bytes.data(), bytes.size());
    if (n > 0) ReadIndexWords(bytes.data(), static_cast<std::size_t>(n), state.indexTable);
    view.setLastFrameText(std::to_string(state.indexTable[kIndexLastFrameWord]));
  }

  state.setFrameCount(FrameCount(fileSize));
  view.setTotalText(std::to_string(state.FrameCount()));

  // A maximum below the current position pulls it down, which runs the slider's
  // change handler while FileState still holds its old value.
  view.setSliderMaximum(static_cast<int>(state.FrameCount() / 2));
  state.fileState = FileState::Loaded;
  if (state.RecordingOn) EndRecording(state, view);
  state.CurrentFrame = 0;
  state.LastShownFrame = 0;
  LoadFrame(state, view, 0);
}
