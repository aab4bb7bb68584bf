#include "player/playback.h"

#include "player/decode_ahead.h"
#include "player/player_view.h"
#include "player/scan_results.h"
#include "recording/player_state.h"
#include "recording/prompts.h"
#include "recording/recorded_pace.h"
#include "texts/review_texts.h"
#include "texts/text_table.h"
#include "look/qt_text.h"

Playback::Playback(PlayerState& state, PlayerView& view, FrameView& frames, Prompts& prompts, DecodeAhead& ahead,
                   const ScanResults& scan, std::function<LoadResult(std::uint32_t index)> load)
    : m_player(state),
      m_view(view),
      m_frames(frames),
      m_prompts(prompts),
      m_ahead(ahead),
      m_scan(scan),
      m_load(std::move(load)),
      m_pacer(std::make_unique<PrecisePacer>()) {}

Playback::~Playback() { m_pacer->cancel(); }

void Playback::setPacer(std::unique_ptr<FramePacer> pacer) {
  m_pacer->cancel();
  m_pacer = std::move(pacer);
}

// The passes and checks come in the order of the play loop that loads a frame, waits
// while dispatching messages and then looks at the Play button's caption: a Pause shows
// at the check after the next wait, a step or jump moves CurrentFrame for the next pass.
// Seeks that arrive meanwhile are applied when they arrive, not queued: each load they
// make appends its block to record.tag while recording, in the order the user made them.
void Playback::playOrPause() {
  if (m_showsPause) {
    // Pause: at once, as the user sees it; playback itself ends at its next check.
    showIdle();
    return;
  }
  start(PlayDirection::Forward);
}

void Playback::playTowards(PlayDirection direction) {
  if (playing()) {
    // Turns around at the next pass, from the frame shown.
    m_direction = direction;
    prepareNext();
    return;
  }
  start(direction);
}

std::optional<PlayDirection> Playback::direction() const {
  if (!playing()) return std::nullopt;
  return m_direction;
}

void Playback::end() { stop(); }

void Playback::start(PlayDirection direction) {
  m_view.setLoadFileEnabled(false);
  m_showsPause = true;
  m_view.setPlayButton(true);
  m_player.SliderSuppressed = true;
  m_player.CurrentFrame = m_player.LastShownFrame;
  m_state = State::Waiting;
  m_direction = direction;
  prepareNext();
  m_pacer->wait(100, [this] { pass(); });
}

int Playback::nextWait() {
  const int fixed = m_player.PlaybackSpeed * 10 + 2;
  if (!m_recordedPace) return fixed;
  const std::int64_t next = m_player.CurrentFrame + (m_direction == PlayDirection::Forward ? 1 : -1);
  if (m_player.CurrentFrame < 0 || next < 0 || next >= m_player.FrameCount()) return fixed;
  const PacedStep step = RecordedStep(m_scan.stamps(), static_cast<std::uint32_t>(m_player.CurrentFrame),
                                      static_cast<std::uint32_t>(next));
  if (!step.known) return fixed;
  if (step.skippedGapSeconds > 0) m_view.setGapNote(Text(ReviewTexts().gapShortened).arg(step.skippedGapSeconds));
  return PacedWaitMs(step, m_speedPosition);
}

void Playback::pass() {
  m_state = State::Playing;
  // Everything a pass looks at is read afresh: handlers that ran during the wait may
  // have changed any of it.
  if (m_player.fileState != FileState::Loaded) {
    stop();
    return;
  }
  m_view.setGapNote(QString());
  // Backwards, frame 0 is the end; the frames past the last one that steps may have
  // counted are counted down on the way.
  const bool backwards = m_direction == PlayDirection::Backward;
  if (backwards && m_player.CurrentFrame <= 0) {
    finish();
    return;
  }
  m_player.CurrentFrame += backwards ? -1 : 1;
  const LoadResult result = m_load(static_cast<std::uint32_t>(m_player.CurrentFrame));
  if (result == LoadResult::PastEnd && !backwards) {
    finish();
    return;
  }
  prepareNext();
  m_state = State::Waiting;
  m_pacer->wait(nextWait(), [this] { afterWait(); });
}

void Playback::afterWait() {
  if (!m_showsPause) {
    stop();
    return;
  }
  pass();
}

void Playback::finish() {
  m_prompts.showInformation(MainTexts().playFinished.shown());
  if (m_player.RecordingOn) EndRecording(m_player, m_frames);
  stop();
}

void Playback::stop() {
  m_pacer->cancel();
  m_view.setGapNote(QString());
  m_state = State::Stopped;
  m_ahead.cancel();
  showIdle();
}

void Playback::showIdle() {
  m_player.SliderSuppressed = false;
  m_view.setLoadFileEnabled(true);
  m_showsPause = false;
  m_view.setPlayButton(false);
}

void Playback::prepareNext() {
  // The next pass most likely loads the block after CurrentFrame (before it, backwards);
  // a step, jump or reopen between passes only means its load decodes as usual.
  const std::int64_t next = m_player.CurrentFrame + (m_direction == PlayDirection::Forward ? 1 : -1);
  if (m_player.fileState == FileState::Loaded && next > 0 && next < m_player.FrameCount()) {
    m_ahead.prepare(m_player.recording.fd(), static_cast<std::uint32_t>(next));
  }
}
