#pragma once

#include <optional>

class QLabel;
class QWidget;
struct MainWindowControls;

enum class PlayDirection { Forward, Backward };

// What the review keys ask of the window they belong to.
class ReviewHost {
 public:
  virtual ~ReviewHost() = default;
  // The way playback goes, or nothing while it does not play.
  virtual std::optional<PlayDirection> playDirection() const = 0;
  // Plays `direction` from the frame shown; while playing the other way, turns around
  // at the next frame.
  virtual void playTowards(PlayDirection direction) = 0;
  // Plays at the recorded pace or at the speed slider's fixed interval.
  virtual void setRecordedPace(bool on) = 0;
  virtual bool recordedPace() const = 0;
  // Asks for a note and bookmarks the frame shown.
  virtual void bookmarkShownFrame() = 0;
  // Lists the open recording's bookmarks.
  virtual void showBookmarks() = 0;
};

// The keys and menu items for going over a stretch: Shift+Space and Other functions ›
// "Play backwards" play towards frame 0 (pressed while playing, they pause, as Space
// does); L plays forwards and J backwards, each again while playing that way twice as
// fast up to the fastest; K pauses, and with K held L and J step one frame; comma and
// period step one frame back and forward; P and Other functions › "Play at the recorded
// pace" switch the recorded pace on and off; B and "Bookmark this frame…" bookmark the
// frame shown, "Bookmarks…" lists them. The menu items sit above Quit and name
// their keys; the step keys are the step buttons' own, so they do what the buttons do.
void AddReviewControls(QWidget& window, const MainWindowControls& controls, ReviewHost& host);

// A note along the top of `picture`, light on dark, hidden until it is given a text and
// shown.
QLabel* MakePictureNote(QWidget& picture);
