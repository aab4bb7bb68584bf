#include "recording/frame_loader.h"

#include <array>
#include <string>

#include "recording/file_rules.h"

namespace {

// Date and time placeholders for every failure; the frame-number text keeps its value.
LoadResult FailureTail(PlayerState& state, FrameView& view, std::uint32_t index, LoadResult result) {
  state.LoadedFrame = index;
  state.loadedShows = result == LoadResult::ReadFailed ? FrameShows::ReadFailed : FrameShows::HeaderDamaged;
  if (result == LoadResult::ReadFailed && !ReopenAfterFailedRead(state, view)) {
    state.fileState = FileState::FileError;
  }
  view.setDateText(kDatePlaceholder);
  view.setTimeText(kTimePlaceholder);
  view.frameLoadEnded();
  return result;
}

// Appends the frame to the record file. A failed append ends the recording at its
// last whole block and tells the user once (EndRecording may have already).
void AppendToRecord(PlayerState& state, FrameView& view, const std::uint8_t* header) {
  if (state.record.appendBlock(header, state.FrameBuffer.data())) return;
  if (EndRecording(state, view)) view.reportFault(RecordingFault::RecordNotWhole);
}

// The picture of any loadable header fits the one buffer.
static_assert(sizeof(PlayerState::FrameBuffer) >= kFrameBlockSize);

}  // namespace

LoadResult LoadFrame(PlayerState& state, FrameView& view, std::uint32_t index) {
  if (state.fileState != FileState::Loaded) return LoadResult::ReadFailed;
  HoldRecording(state);
  if (state.CaptureBusy) return LoadResult::Shown;
  if (index >= state.FrameCount()) return LoadResult::PastEnd;

  // May run the slider's change handler, and with it a nested load, right here.
  view.setSliderPosition(SliderPositionOf(index));

  // The header is kept apart: the picture read below overwrites the buffer's start,
  // and the record file wants the header exactly as read.
  std::array<std::uint8_t, kFrameHeaderSize> header{};
  const std::uint64_t offset = FrameBlockOffset(index);
  if (!state.recording.readAt(offset, header.data(), header.size())) {
    return FailureTail(state, view, index, LoadResult::ReadFailed);
  }
  const FrameHeader fields = ParseFrameHeader(header.data());
  if (!IsLoadableHeader(fields)) return FailureTail(state, view, index, LoadResult::BadFrame);

  view.setFrameNumberText(std::to_string(fields.frameNumber));
  view.setDateText(DateText(fields));
  view.setTimeText(TimeText(fields));
  state.CaptureBaseName = CaptureBaseName(fields);

  std::uint8_t* picture = state.FrameBuffer.data();
  if (!state.recording.readAt(offset + kFrameHeaderSize, picture, fields.jpegLength)) {
    return FailureTail(state, view, index, LoadResult::ReadFailed);
  }
  state.lastPicture.assign(picture, picture + fields.jpegLength);
  state.lastPictureRead = true;
  // Only now, with the whole frame read, does it go into the record file, so a frame
  // that fails never leaves a lone header there.
  if (state.RecordingOn) AppendToRecord(state, view, header.data());

  // A failed write is not reported. The picture is drawn from the bytes just read,
  // which are what the file should hold, so the screen never pairs this frame's
  // texts with an older picture.
  state.tempPicture.writeWhole(state.paths.TempPicturePath, picture, fields.jpegLength);

  LoadResult result = LoadResult::Shown;
  state.lastPictureDecodes = view.drawPicture(state.paths.TempPicturePath, picture, fields.jpegLength);
  if (state.lastPictureDecodes) {
    state.PictureFrame = index;
  } else {
    result = LoadResult::BadFrame;
  }
  state.LoadedFrame = index;
  state.loadedShows = state.lastPictureDecodes ? FrameShows::OwnPicture : FrameShows::PictureUndecodable;
  state.LastShownFrame = index;
  view.setSliderSelectionEnd(SliderPositionOf(index));
  view.frameLoadEnded();
  return result;
}
