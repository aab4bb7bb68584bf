#include "player/player_core.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "recording/player_state.h"
#include "tests/player_window.h"
#include "tests/scripted_pacer.h"
#include "tests/test_support.h"
#include "texts/text_table.h"
#include "tools/recording_writer.h"

namespace {

// What the core told its view and its boxes, in order, as short lines. The slider moves
// as the window's does: a new position runs the change handler, which tells the core.
// The date, time and count texts, the frame position and file name under the slider,
// the selection, the hidden gap note and stale-picture note, the scan's and the menu
// items' news are left out: the frame number stands for the frame shown.
class LoggingView : public PlayerView {
 public:
  std::vector<std::string>& log;
  PlayerCore* core = nullptr;
  int position = 0;

  explicit LoggingView(std::vector<std::string>& into) : log(into) {}

  void setFrameNumberText(const std::string& text) override { log.push_back("frame " + text); }
  void setDateText(const std::string&) override {}
  void setTimeText(const std::string&) override {}
  void setLastFrameText(const std::string&) override {}
  void setTotalText(const std::string&) override {}
  void showPicture(Picture* decoded) override { log.push_back(decoded != nullptr ? "picture" : "picture kept"); }
  void setSliderMaximum(int) override {}
  void setSliderPosition(int p) override {
    if (p == position) return;
    position = p;
    log.push_back("slider " + std::to_string(p));
    if (core != nullptr) core->sliderMoved(p);
  }
  void setSliderSelectionEnd(int) override {}
  void setRecordIndicator(bool on) override { log.push_back(on ? "Stop" : "Record"); }
  void setPlayButton(bool showsPause) override { log.push_back(showsPause ? "Pause" : "Play"); }
  void setLoadFileEnabled(bool enabled) override { log.push_back(enabled ? "Load File on" : "Load File off"); }
  void setRecordingItems(const RecordingItems&) override {}
  void setGapNote(const QString& text) override {
    if (!text.isEmpty()) log.push_back("gap note");
  }
  void setSpeedHint(const QString&) override {}
  void scanResultsChanged(bool) override {}
  void setBookmarkFlags(std::vector<std::uint32_t>) override {}
  void setStalePictureNote(const QString& text) override {
    if (!text.isEmpty()) log.push_back("stale picture");
  }
  void setFramePosition(const QString&) override {}
  void setOpenFile(const QString&) override {}
  void recordingOpened() override { log.push_back("opened"); }
  void focusPlayButton() override {}
  QWidget* dialogOwner() override { return nullptr; }
};

// Boxes into the same log; a question is answered from `answers`.
class LoggingPrompts : public Prompts {
 public:
  std::vector<std::string>& log;
  std::vector<bool> answers;
  explicit LoggingPrompts(std::vector<std::string>& into) : log(into) {}

  std::string chooseFile() override {
    ADD_FAILURE() << "file dialog";
    return "";
  }
  std::string chooseSaveFile(const std::string&) override {
    ADD_FAILURE() << "save dialog";
    return "";
  }
  std::string chooseFolder() override {
    ADD_FAILURE() << "folder dialog";
    return "";
  }
  bool askYesNo(const std::string& question) override {
    log.push_back("asked: " + question);
    if (answers.empty()) {
      ADD_FAILURE() << "unanswered: " << question;
      return false;
    }
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void showError(const std::string& text) override { log.push_back("error: " + text); }
  void showInformation(const std::string& text) override { log.push_back("information: " + text); }
  void showNotice(const std::string& text) override { log.push_back("notice: " + text); }
};

// A core on a fake view, with a recording of `frames` opened as a dropped file opens.
class PlayerCoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  PlayerState state;
  std::vector<std::string> log;
  LoggingView view{log};
  LoggingPrompts prompts{log};
  std::unique_ptr<PlayerCore> core;
  // The waits playback asked for, in order, and what the user does at each (counted from 1).
  std::vector<int> waits;
  std::function<void(int)> duringWait;

  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }

  // A new core on a state of its own, as at the program's start.
  void Start() {
    state = PlayerState();
    state.paths = PathsFromStartDir(dir.path());
    view.position = 0;
    log.clear();
    waits.clear();
    duringWait = nullptr;
    core = std::make_unique<PlayerCore>(state, prompts, view);
    view.core = core.get();
    core->setFramePacer(std::make_unique<ScriptedPacer>([this](int ms) {
      waits.push_back(ms);
      log.push_back("wait " + std::to_string(ms));
      if (duringWait) duringWait(static_cast<int>(waits.size()));
    }));
  }

  void Stop() {
    RunEventsUntil([this] { return !core->actionRecorder().hashing() && !core->headerScanner().scanning(); });
    core.reset();
  }

  void Open(int frames) {
    RecordingSpec spec;
    spec.frames = frames;
    const std::string path = dir.file("VIDEO01.DAT");
    ASSERT_TRUE(WriteRecording(path, spec));
    core->openFile(path);
    ASSERT_EQ(state.fileState, FileState::Loaded);
    RunEventsUntil([this] { return !core->headerScanner().scanning(); });
    log.clear();
  }
};

const std::string kFinished = std::string("information: ") + MainTexts().playFinished.shown();

TEST_F(PlayerCoreTest, OpeningShowsFrameZeroThroughTheView) {
  RecordingSpec spec;
  spec.frames = 3;
  const std::string path = dir.file("VIDEO01.DAT");
  ASSERT_TRUE(WriteRecording(path, spec));
  core->openFile(path);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "frame 0");
  EXPECT_EQ(log[1], "picture");
  EXPECT_EQ(log.back(), "opened");
  EXPECT_TRUE(core->loadFileEnabled());
  EXPECT_FALSE(core->playing());
}

// Each row: what the user does at which wait, and everything the view and the boxes were
// told from Play on, waits included, in order.
TEST_F(PlayerCoreTest, PlaybackTellsTheViewInOrder) {
  struct Case {
    const char* description;
    int frames;
    int atWait;  // 0: nothing
    std::function<void(PlayerCore&)> act;
    std::vector<std::string> told;
    std::int64_t shownAtEnd;
  };
  const std::vector<Case> cases = {
      {"to the end: a frame a pass, then play finished! once, then idle",
       3, 0, nullptr,
       {"Load File off", "Pause", "wait 100", "frame 1", "picture", "wait 12", "slider 1", "frame 2", "picture",
        "wait 12", kFinished, "Load File on", "Play"},
       2},
      {"a step during a wait loads its frame at once, and the next pass goes on from it",
       4, 2, [](PlayerCore& c) { c.stepForward(); },
       {"Load File off", "Pause", "wait 100", "frame 1", "picture", "wait 12", "slider 1", "frame 2", "picture",
        "frame 3", "picture", "wait 12", kFinished, "Load File on", "Play"},
       3},
      {"Pause shows at once, and playback ends at the check after the wait",
       4, 2, [](PlayerCore& c) { c.play(); },
       {"Load File off", "Pause", "wait 100", "frame 1", "picture", "wait 12", "Load File on", "Play",
        "Load File on", "Play"},
       1},
      {"a close ends playback first and no wait is due after it",
       4, 2, [](PlayerCore& c) { EXPECT_TRUE(c.closing()); },
       {"Load File off", "Pause", "wait 100", "frame 1", "picture", "wait 12", "Load File on", "Play"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    Stop();
    Start();
    Open(c.frames);
    waits.clear();
    duringWait = [this, &c](int n) {
      if (n == c.atWait && c.act) c.act(*core);
    };
    core->speedChanged(19, 20);  // 10 ms + 2 between frames
    core->play();
    EXPECT_EQ(log, c.told);
    EXPECT_FALSE(core->playing());
    EXPECT_FALSE(state.SliderSuppressed);
    EXPECT_EQ(state.LastShownFrame, c.shownAtEnd);
  }
}

TEST_F(PlayerCoreTest, WithNoRecordingPlayAndStepSayPleaseLoadAndPlayNothing) {
  core->play();
  core->stepForward();
  const std::string pleaseLoad = std::string("error: ") + MainTexts().pleaseLoad.shown();
  EXPECT_EQ(log, (std::vector<std::string>{pleaseLoad, pleaseLoad}));
  EXPECT_TRUE(waits.empty());
}

TEST_F(PlayerCoreTest, BackwardsFromTheLastFrameEndsAtFrameZero) {
  Open(3);
  core->jumpTo(2);
  log.clear();
  core->speedChanged(20, 20);  // 2 ms between frames
  core->review().playTowards(PlayDirection::Backward);
  EXPECT_EQ(log, (std::vector<std::string>{"Load File off", "Pause", "wait 100", "slider 0", "frame 1", "picture",
                                           "wait 2", "frame 0", "picture", "wait 2", kFinished, "Load File on", "Play"}));
}

}  // namespace
