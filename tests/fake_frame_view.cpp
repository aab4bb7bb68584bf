/*
 * Test doubles for the player's window and its dialogs. The view decodes real JPEG data and clamps
 * its slider, calling back into the code under test when the position changes. The prompts note
 * what was asked and give queued answers front first; an empty queue marks the test failed and
 * returns an answer so that it can run on.
 */
#include "tests/fake_frame_view.h"

#include <gtest/gtest.h>

#include "texts/fault_text.h"

bool FakeFrameView::drawPicture(const std::string&, const std::uint8_t* data, std::size_t size) {
  ++drawCalls;
  Picture decoded;
  // Leaving here keeps the last good picture, though the attempt is already counted.
  if (!DecodeJpeg(data, size, decoded)) return false;
  shownPicture = std::move(decoded);
  return true;
}

void FakeFrameView::setSliderMaximum(int maximum) {
  // Stored first, because setSliderPosition clamps against it.
  sliderMaximum = maximum;
  if (sliderPosition > maximum) setSliderPosition(maximum);
}

void FakeFrameView::setSliderPosition(int position) {
  if (position > sliderMaximum) position = sliderMaximum;
  if (position < 0) position = 0;
  if (position == sliderPosition) return;
  // Stored before the callback, so a callback that sets the same position again ends at the check
  // above.
  sliderPosition = position;
  if (onSliderChange) onSliderChange(position);
}

std::string QueuedPrompts::chooseSaveFile(const std::string& suggested) {
  saveSuggestions.push_back(suggested);
  if (saveFiles.empty()) {
    ADD_FAILURE() << "save dialog shown with no answer queued";
    return {};
  }
  std::string answer = saveFiles.front();
  saveFiles.pop_front();
  return answer;
}

bool QueuedPrompts::askYesNo(const std::string& question) {
  questions.push_back(question);
  if (answers.empty()) {
    ADD_FAILURE() << "question asked with no answer queued: " << question;
    return false;
  }
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::string QueuedPrompts::chooseFolder() {
  if (folders.empty()) {
    ADD_FAILURE() << "folder dialog shown with no answer queued";
    return {};
  }
  std::string answer = folders.front();
  folders.pop_front();
  return answer;
}

std::string QueuedPrompts::chooseFile() {
  if (files.empty()) {
    ADD_FAILURE() << "open dialog shown with no answer queued";
    return {};
  }
  std::string answer = files.front();
  files.pop_front();
  return answer;
}

void FakeFrameView::reportFault(RecordingFault fault) { errorBoxes.push_back(FaultText(fault).shown()); }
