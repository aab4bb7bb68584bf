#pragma once

// Waits `ms` milliseconds on the monotonic clock while dispatching window messages,
// so every other handler can run nested inside the wait. It blocks in the event loop
// between messages instead of polling, with the thread's timer slack at its least
// meanwhile so that it ends on time. 0 or less returns at once.
void PumpingDelay(int ms);
