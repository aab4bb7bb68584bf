#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What went wrong in the recording side that the user is told of. The recording side
// names the fault; the window puts it into words.
enum class RecordingFault {
  ReopenFailed,    // the recording could not be opened (again)
  RecordNotWhole,  // the record file could not be made whole on the medium
};

// The window operations through which the recording side shows its results.
class FrameView {
 public:
  virtual ~FrameView() = default;

  virtual void setFrameNumberText(const std::string& text) = 0;
  virtual void setDateText(const std::string& text) = 0;
  virtual void setTimeText(const std::string& text) = 0;
  virtual void setLastFrameText(const std::string& text) = 0;
  virtual void setTotalText(const std::string& text) = 0;
  // Decodes the picture file `path` holds, whose bytes are `data`, and draws it stretched
  // to fill the 640x480 picture area. False when it cannot be decoded; the previous
  // picture is then drawn again.
  virtual bool drawPicture(const std::string& path, const std::uint8_t* data, std::size_t size) = 0;
  virtual void setSliderMaximum(int maximum) = 0;
  // Moving the position runs the slider's change handler synchronously, before this returns.
  virtual void setSliderPosition(int position) = 0;
  virtual void setSliderSelectionEnd(int end) = 0;
  // On: "Stop" in red; off: "Record" in purple.
  virtual void setRecordIndicator(bool on) = 0;
  // A load of a frame is over, or an opening has begun: the player state's LoadedFrame,
  // loadedShows and PictureFrame say what the screen is about now.
  virtual void frameLoadEnded() {}
  // Tells the user of `fault` (the window: a modal error box) before it returns, so the
  // box comes at the point of the work where the fault arose.
  virtual void reportFault(RecordingFault fault) = 0;
};
