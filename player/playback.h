#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "player/frame_pacer.h"
#include "player/review_controls.h"
#include "recording/frame_loader.h"

class DecodeAhead;
class FrameView;
class PlayerView;
class Prompts;
class ScanResults;
struct PlayerState;

// Playback of the open recording: the playhead (the player state's CurrentFrame), the
// way it goes, the speed or the recorded pace, the waits between frames and the state.
// Each frame is one pass, run when the wait before it is over, so every other handler
// runs between two passes from the event loop and never inside one.
class Playback {
 public:
  enum class State {
    Stopped,
    Playing,  // inside a pass: a frame is being loaded
    Waiting,  // for the next frame
  };

  // Loads go through `load`; the end of the recording is told with `prompts`, and a
  // recording made meanwhile ends through `frames`.
  Playback(PlayerState& state, PlayerView& view, FrameView& frames, Prompts& prompts, DecodeAhead& ahead,
           const ScanResults& scan, std::function<LoadResult(std::uint32_t index)> load);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Puts in the waits the frames are paced with; tests put their own in to script what
  // happens meanwhile.
  void setPacer(std::unique_ptr<FramePacer> pacer);

  // The Play button: plays forwards from the frame shown, or, while it shows Pause,
  // shows Play at once; playback itself ends at its check after the next wait.
  void playOrPause();
  // Plays `direction` from the frame shown; while playing, turns around at the next pass.
  void playTowards(PlayDirection direction);
  // Ends playback now (a close): no wait is due any more, the buttons as before Play.
  void end();

  State state() const { return m_state; }
  // True from Play until the pass or check that ends playback.
  bool playing() const { return m_state != State::Stopped; }
  // True while the Play button shows Pause.
  bool showsPause() const { return m_showsPause; }
  // The way playback goes, or nothing while it does not play.
  std::optional<PlayDirection> direction() const;

  // The speed slider's position, which the recorded pace scales by.
  void setSpeedPosition(int position) { m_speedPosition = position; }
  void setRecordedPace(bool on) { m_recordedPace = on; }
  bool recordedPace() const { return m_recordedPace; }

 private:
  void start(PlayDirection direction);
  // One frame of playback, then the wait before the next.
  void pass();
  // The check after each wait: a Pause shown meanwhile ends playback here.
  void afterWait();
  // The wait after the frame just shown: the speed slider's interval, or at the recorded
  // pace the recording's own time to the next frame (a long gap named on the picture).
  int nextWait();
  // The end of the recording reached: said so, and a recording made meanwhile ended.
  void finish();
  // Playback is over: the worker's picture dropped, the buttons as before Play.
  void stop();
  // The Play button idle again, Load File on, the slider live.
  void showIdle();
  // Hands the picture playback will most likely load next to the worker.
  void prepareNext();

  PlayerState& m_player;
  PlayerView& m_view;
  FrameView& m_frames;
  Prompts& m_prompts;
  DecodeAhead& m_ahead;
  const ScanResults& m_scan;
  std::function<LoadResult(std::uint32_t)> m_load;
  std::unique_ptr<FramePacer> m_pacer;
  State m_state = State::Stopped;
  bool m_showsPause = false;
  PlayDirection m_direction = PlayDirection::Forward;
  bool m_recordedPace = false;
  int m_speedPosition = 0;
};
