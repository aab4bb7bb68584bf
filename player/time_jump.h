#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "player/time_lookup.h"
#include "recording/time_search.h"

class GoToTimeDialog;
class QWidget;
struct PlayerState;

// What "Go to time" asks of the main window.
class TimeJumpHost {
 public:
  virtual ~TimeJumpHost() = default;
  // The state gate: true in Loaded; otherwise the matching error box has been shown.
  virtual bool gateLoaded() = 0;
  // Loads `frame` as the jump field loads a frame.
  virtual void jumpTo(std::uint32_t frame) = 0;
  // The date text and the time text of the frame shown, as they were put on screen.
  virtual QString shownDateText() const = 0;
  virtual QString shownTimeText() const = 0;
  // The stamps the header scan has delivered so far, from block 0 on.
  virtual const std::vector<BlockStamp>& scannedStamps() const = 0;
  // The window the dialog belongs to.
  virtual QWidget* dialogOwner() = 0;
};

// "Go to time": the dialog, and the search behind its Go. The search uses the stamps the
// header scan has delivered; past them it reads headers itself, off the window's thread,
// with a busy cursor while a Go waits for it. The frame found loads through the host's
// jump.
class TimeJump : public QObject {
  Q_OBJECT
 public:
  TimeJump(TimeJumpHost& host, PlayerState& state);
  ~TimeJump() override;
  TimeJump(const TimeJump&) = delete;
  TimeJump& operator=(const TimeJump&) = delete;

  // Shows the dialog, its field holding the shown frame's recorded time; nothing while
  // no recording is loaded.
  void open();
  // Another recording, or none, is open: what was known of the last one is forgotten.
  void reset();

  // The dialog, once opened; null before.
  GoToTimeDialog* dialog() const { return m_dialog; }
  // The search that reads headers; tests hold its reads.
  TimeLookup& lookup() { return m_lookup; }
  // True while a Go waits for headers to be read.
  bool waiting() const { return m_waitingGo.has_value(); }

 private:
  // Clears what the last Go said, puts the shown frame's time in the field and searches
  // for it, so the dialog tells the recording's range.
  void prefill();
  // The longest run of stamps from block 0 known: the scan's or a search's.
  const std::vector<BlockStamp>& knownStamps() const;
  bool everyStampKnown() const;
  // Searches for `seconds`: at once when every stamp is known, otherwise through the
  // lookup. A Go loads the frame found; otherwise only the recording's range is shown.
  void search(std::int64_t seconds, bool go);
  void go(std::int64_t seconds);
  void answered(std::int64_t seconds, const TimeSearch& search, const std::vector<BlockStamp>& known);
  void show(const TimeSearch& search, bool go);
  void stopWaiting();
  void setBusy(bool busy);

  TimeJumpHost& m_host;
  PlayerState& m_state;
  GoToTimeDialog* m_dialog = nullptr;
  TimeLookup m_lookup;
  // Stamps from block 0 that a search read in full, when they reach past the scan's.
  std::vector<BlockStamp> m_read;
  bool m_readToEnd = false;
  // The time of the Go waiting for the lookup.
  std::optional<std::int64_t> m_waitingGo;
  // The time of the last Go, and how many Go's in a row had it.
  std::optional<std::int64_t> m_lastGo;
  std::uint32_t m_repeats = 0;
  // The field's text at the last Go, as typed.
  QString m_goText;
  bool m_busy = false;
};
