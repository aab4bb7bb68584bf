#pragma once

#include <functional>
#include <string>

#include "recording/frame_view.h"
#include "recording/player_state.h"
#include "recording/prompts.h"

// What an opening did: the dialog was cancelled (the open recording kept), a file was
// named and opened, or a file was named that could not be opened (FileError).
enum class OpenOutcome { Cancelled, Opened, Failed };

// Load File: asks for a recording, opens it and its index file, sets FrameCount and the
// slider, and shows frame 0. Cancelling the dialog leaves the open recording as it was.
OpenOutcome OpenRecording(PlayerState& state, FrameView& view, Prompts& prompts);

// The same opening with the dialog step replaced by `choosePath` (a dropped file's path;
// empty reads as a cancel). Every other step, and its order, is Load File's.
OpenOutcome OpenRecordingFrom(PlayerState& state, FrameView& view, const std::function<std::string()>& choosePath);
