#pragma once

#include "recording/frame_view.h"
#include "texts/text_table.h"

// The error box's row for a fault the recording side reports.
const TextRow& FaultText(RecordingFault fault);
