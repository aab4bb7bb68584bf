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

// The loader's rule for a header whose picture it reads: the magic is right and the
// picture length fits the frame buffer, a whole block. A length of 0 passes, and so does
// one past the block's body, whose picture then runs into the next block's header.
bool IsLoadableHeader(const FrameHeader& header);

// Reads block `index` of the open recording, shows its texts and picture, appends it
// to the record file while recording, and reports the outcome.
LoadResult LoadFrame(PlayerState& state, FrameView& view, std::uint32_t index);
