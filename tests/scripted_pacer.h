#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "player/frame_pacer.h"

// Playback's waits for tests: each is over at once, after `onWait` (the test's script of
// what the user does meanwhile) has run for it. Playback then runs to its end inside the
// call that started it, one pass after another: a wait asked for while one is handled is
// taken after it, never inside it, and one the script cancels or replaces is never due.
class ScriptedPacer : public FramePacer {
 public:
  explicit ScriptedPacer(std::function<void(int ms)> onWait = {}) : m_onWait(std::move(onWait)) {}

  void wait(int ms, std::function<void()> due) override;
  void cancel() override;

 private:
  struct Pending {
    int ms = 0;
    std::function<void()> due;
  };
  std::function<void(int ms)> m_onWait;
  std::optional<Pending> m_pending;
  std::uint64_t m_asked = 0;
  bool m_running = false;
};
