/*
 * Runs waits in a loop, so a wait asked for inside another is queued, not nested; m_asked changing
 * during m_onWait means the taken wait was cancelled or replaced.
 */
#include "tests/scripted_pacer.h"

void ScriptedPacer::wait(int ms, std::function<void()> due) {
  m_pending = Pending{ms, std::move(due)};
  ++m_asked;
  if (m_running) return;
  m_running = true;
  while (m_pending) {
    Pending taken = std::move(*m_pending);
    m_pending.reset();
    const std::uint64_t asked = m_asked;
    if (m_onWait) m_onWait(taken.ms);
    if (m_asked == asked) taken.due();
  }
  m_running = false;
}

void ScriptedPacer::cancel() {
  m_pending.reset();
  ++m_asked;
}
