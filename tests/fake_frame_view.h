#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "recording/frame_view.h"
#include "picture/jpeg_decoder.h"
#include "recording/prompts.h"

// A frame view that records every call. Its draw runs the real decoder, and moving
// its slider runs `onSliderChange` synchronously, as the window's slider does.
class FakeFrameView : public FrameView {
 public:
  std::string frameNumberText = "-------";
  std::string dateText = "----/--/--";
  std::string timeText = "--:--:--";
  std::string lastFrameText = "- - - - - - - ";
  std::string totalText = "0";
  int sliderMaximum = 20;
  int sliderPosition = 0;
  int sliderSelectionEnd = 0;
  bool recordIndicator = false;
  std::vector<std::string> errorBoxes;
  int drawCalls = 0;
  Picture shownPicture;
  std::function<void(int)> onSliderChange;

  void setFrameNumberText(const std::string& text) override { frameNumberText = text; }
  void setDateText(const std::string& text) override { dateText = text; }
  void setTimeText(const std::string& text) override { timeText = text; }
  void setLastFrameText(const std::string& text) override { lastFrameText = text; }
  void setTotalText(const std::string& text) override { totalText = text; }
  bool drawPicture(const std::string& path, const std::uint8_t* data, std::size_t size) override;
  void setSliderMaximum(int maximum) override;
  void setSliderPosition(int position) override;
  void setSliderSelectionEnd(int end) override { sliderSelectionEnd = end; }
  void setRecordIndicator(bool on) override { recordIndicator = on; }
  // Keeps the words the window would show for it.
  void reportFault(RecordingFault fault) override;
};

// Prompts answered from queues; a prompt with no queued answer fails the test.
class QueuedPrompts : public Prompts {
 public:
  std::deque<std::string> files;             // "" answers as a cancel
  std::deque<std::string> saveFiles;         // the same for the save dialog
  std::deque<std::string> folders;           // the same for the folder dialog
  std::vector<std::string> saveSuggestions;  // what each save dialog was opened at
  std::vector<std::string> errors, informations, notices;
  std::deque<bool> answers;         // for the yes-or-no questions, in turn
  std::vector<std::string> questions;  // what each asked

  std::string chooseFile() override;
  std::string chooseSaveFile(const std::string& suggested) override;
  bool askYesNo(const std::string& question) override;
  std::string chooseFolder() override;
  void showError(const std::string& text) override { errors.push_back(text); }
  void showInformation(const std::string& text) override { informations.push_back(text); }
  void showNotice(const std::string& text) override { notices.push_back(text); }
};
