#pragma once

#include <string>

#include "recording/file_rules.h"
#include "recording/player_state.h"

// Copies `from`, when it is the player's own kind of file (a regular file with one
// link, not reached through a link), to a new file `to`. The target is created
// exclusively, so an existing file is never overwritten, and a copy that cannot be
// made whole is removed again.
NewFileOutcome CopyToNewFile(const std::string& from, const std::string& to);

// What a capture did, and so which box follows it. SavedNotPicture: the picture last read
// does not decode, so its bytes were kept as they are, under a name that is no picture's.
enum class CaptureOutcome { Saved, SavedFirstInRun, NotSaved, SavedNotPicture };

// Saves the picture this player last read, not what tmp.jpg holds by now (another player
// in the same folder, or a full disk, may have changed that); before any picture was read
// in this run, a copy of tmp.jpg. It goes to CaptureDir + CaptureBaseName + n + ".jpg" for
// the first n in 1..999 whose name is free and whose file is made whole. The first save
// of the run is SavedFirstInRun, and marks the capture notice shown. A picture read that
// did not decode goes to the same name with ".bin" for ".jpg" instead, as
// SavedNotPicture, and leaves the notice alone. The name saved to goes to `savedTo` when
// given.
CaptureOutcome CapturePicture(PlayerState& state, std::string* savedTo = nullptr);
