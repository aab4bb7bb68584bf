#pragma once

#include <QString>

#include "recording/player_state.h"

class QLabel;

// Where the screen is in the file: "Frame 150 of 600 (counted from 0)", the frame the last
// load was for (its place in the file, as the GoTo field and the slider's hover count it)
// of the recording's frames. Empty while no recording was opened.
QString FramePositionText(const PlayerState& state);

// Shows the name of the recording at `path` in `label`, "File: VIDEO01.DAT", elided in
// the middle to the label's width, with the whole path in its tooltip; nothing for an
// empty path.
void ShowOpenFileName(QLabel& label, const QString& path);
