#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/jpeg_decoder.h"

class QWidget;

// What the main window's menu items may be used for now.
struct RecordingItems {
  bool goToTime = false;
  bool exportVideo = false;
  bool report = false;
  bool recover = false;
  // Why Export video… and Examination report… are greyed, where the reason is one the
  // user can change; empty otherwise.
  QString exportVideoWhyOff;
  QString reportWhyOff;
};

// What the player core shows and enables in the window it works for. The core decides;
// the view only puts it on screen. A fake view in tests records what it was told.
class PlayerView {
 public:
  virtual ~PlayerView() = default;

  // The frame shown: its number, date and time, and the counts, as the texts to show.
  virtual void setFrameNumberText(const std::string& text) = 0;
  virtual void setDateText(const std::string& text) = 0;
  virtual void setTimeText(const std::string& text) = 0;
  virtual void setLastFrameText(const std::string& text) = 0;
  virtual void setTotalText(const std::string& text) = 0;
  // Shows `decoded` in the picture area, taking its pixels (the view may give back a
  // buffer of its own in their place); null draws the picture shown before again.
  virtual void showPicture(Picture* decoded) = 0;
  virtual void setSliderMaximum(int maximum) = 0;
  // Moving the position runs the slider's change handler, which tells the core, before
  // this returns.
  virtual void setSliderPosition(int position) = 0;
  virtual void setSliderSelectionEnd(int end) = 0;
  // On: "Stop" in red; off: "Record" in purple.
  virtual void setRecordIndicator(bool on) = 0;
  // The Play button: "Pause" in red while playback shows as running, else "Play".
  virtual void setPlayButton(bool showsPause) = 0;
  virtual void setLoadFileEnabled(bool enabled) = 0;
  virtual void setRecordingItems(const RecordingItems& items) = 0;
  // A note on the picture naming a long gap that playback shortens; hidden by an empty text.
  virtual void setGapNote(const QString& text) = 0;
  // The speed slider's tooltip.
  virtual void setSpeedHint(const QString& text) = 0;
  // The scan's findings changed; `marksBefore` tells whether there were marks before.
  virtual void scanResultsChanged(bool marksBefore) = 0;
  // The open recording's bookmarks, by block, as flags on the position slider.
  virtual void setBookmarkFlags(std::vector<std::uint32_t> blocks) = 0;
  // Says on the picture that it is not the shown frame's: `text` on it, the picture
  // dimmed, and `text` as its accessible description; an empty text, that it is.
  virtual void setStalePictureNote(const QString& text) = 0;
  // Under the position slider: the frame the screen is on, and the open recording's
  // path (empty: none).
  virtual void setFramePosition(const QString& text) = 0;
  virtual void setOpenFile(const QString& path) = 0;
  // A recording was opened (or failed to open) by name: the picture goes back to fitted.
  virtual void recordingOpened() = 0;
  // The focus where the keys do what the buttons' tooltips say.
  virtual void focusPlayButton() = 0;
  // The widget the core's dialogs belong to; null in a view without widgets.
  virtual QWidget* dialogOwner() = 0;
};
