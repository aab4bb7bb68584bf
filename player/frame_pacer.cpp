#include "player/frame_pacer.h"

#include "player/modal_hold.h"
#include "player/precise_wait.h"

PrecisePacer::PrecisePacer() {
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &PrecisePacer::onTimer);
  // A wait held by a box is due when the box closes; a box up for no wait changes nothing.
  connect(&ModalHold::instance(), &ModalHold::released, this, [this] {
    if (m_due && !m_timer.isActive() && std::chrono::steady_clock::now() >= m_deadline) callDue();
  });
}

PrecisePacer::~PrecisePacer() = default;

void PrecisePacer::wait(int ms, std::function<void()> due) {
  m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  m_due = std::move(due);
  if (!m_precise) m_precise = std::make_unique<PreciseTimers>();
  // Never due inside this call: the handler that asks for a wait returns first.
  armTimer();
}

void PrecisePacer::armTimer() {
  // A millisecond early, rounded down: the timer may fire up to one late, and pending
  // messages (the last frame's paint) are to be handled before the wait's end. The last
  // millisecond passes through the event loop, and its last fraction is waited here.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
  m_timer.start(left.count() < 2 ? 0 : static_cast<int>(left.count()) - 1);
}

void PrecisePacer::cancel() {
  m_timer.stop();
  m_due = nullptr;
  m_precise.reset();
}

void PrecisePacer::onTimer() {
  using Clock = std::chrono::steady_clock;
  if (m_deadline - Clock::now() >= std::chrono::milliseconds(1)) {
    armTimer();
    return;
  }
  // Under a millisecond left: waited here. A failed system timer ends the wait early,
  // and the rest is watched on the clock.
  if (!WaitUntil(m_deadline)) {
    while (Clock::now() < m_deadline) {
    }
  }
  callDue();
}

void PrecisePacer::callDue() {
  if (ModalHold::instance().held()) return;
  std::function<void()> due = std::move(m_due);
  m_due = nullptr;
  if (due) due();
  // The handler asked for no further wait: playback has ended.
  if (!m_due) m_precise.reset();
}
