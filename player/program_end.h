#pragma once

#include "recording/player_state.h"

// Ends the program once its message loop is over, without waiting on any medium: what
// must reach the disk (record.tag) is flushed where that ends within a moment, and the
// process then ends at once, leaving its descriptors and their locks to the system.
// Closing them here could block on a card or share that no longer answers, and a
// worker still inside a read, a write or a hash must not meet the libraries' own
// end-of-program clean-up.
[[noreturn]] void EndProgram(PlayerState& state, int status);
