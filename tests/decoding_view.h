#pragma once

#include <string>

#include "recording/frame_view.h"
#include "picture/jpeg_decoder.h"
#include "picture/picture_stretch.h"

// A frame view without a window: it shows nothing but decodes and stretches every
// picture as the window does, and keeps its slider within the maximum.
class DecodingView : public FrameView {
 public:
  void setFrameNumberText(const std::string&) override {}
  void setDateText(const std::string&) override {}
  void setTimeText(const std::string&) override {}
  void setLastFrameText(const std::string&) override {}
  void setTotalText(const std::string&) override {}
  bool drawPicture(const std::string&, const std::uint8_t* data, std::size_t size) override {
    if (!DecodeJpeg(data, size, m_decoded)) return false;
    StretchPicture(m_decoded, kPictureAreaWidth, kPictureAreaHeight, m_shown);
    return true;
  }
  void setSliderMaximum(int maximum) override { m_maximum = maximum; }
  void setSliderPosition(int position) override { m_position = position > m_maximum ? m_maximum : position; }
  void setSliderSelectionEnd(int) override {}
  void setRecordIndicator(bool) override {}
  void reportFault(RecordingFault) override {}

 private:
  Picture m_decoded;
  Picture m_shown;
  int m_maximum = 20;
  int m_position = 0;
};
