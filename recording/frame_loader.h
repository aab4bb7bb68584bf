#pragma once

#include <cstdint>

#include "recording/frame_view.h"
#include "recording/player_state.h"

enum class LoadResult {
  Shown = 0,       // read, decoded and drawn (also while a capture is busy, doing nothing)
  BadFrame = 1,    // header not valid, JPEG length above the buffer, or the picture does not decode
  PastEnd = 2,     // index not below FrameCount; nothing done
  ReadFailed = 3,  // nothing loaded, or a read on the recording failed
};

// Reads block `index` of the open recording, shows its texts and picture, appends it
// to the record file while recording, and reports the outcome.
LoadResult LoadFrame(PlayerState& state, FrameView& view, std::uint32_t index);
