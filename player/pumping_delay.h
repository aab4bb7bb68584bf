#pragma once

// Waits `ms` milliseconds on the monotonic clock while dispatching window messages,
// so every other handler can run nested inside the wait. It blocks in the event loop
// between messages instead of polling. 0 or less returns at once.
void PumpingDelay(int ms);
