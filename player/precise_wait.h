#pragma once

#include <chrono>

// Blocks the calling thread until `deadline` on the steady clock and returns as soon
// after it as the system allows: it sleeps until shortly before and watches the clock
// for the rest. Returns true once the deadline has passed; false, possibly early, when
// the system's timer failed (the wait is never retried without end).
bool WaitUntil(std::chrono::steady_clock::time_point deadline);

// While one lives, the calling thread's sleeps and event-loop waits end as close to
// their time as the system can, instead of up to the system's default slack late; the
// setting before is restored when it goes.
class PreciseTimers {
 public:
  PreciseTimers();
  ~PreciseTimers();
  PreciseTimers(const PreciseTimers&) = delete;
  PreciseTimers& operator=(const PreciseTimers&) = delete;

 private:
  long m_saved = 0;
};
