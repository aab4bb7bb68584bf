// The window's keys, sent as real key events to the shown window with the focus on
// each kind of control.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "text_table.h"
#include "window_fixture.h"

namespace {

class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form->show();
    form->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->isActiveWindow());
  }

  // Puts the focus on `focus` and presses `key` on the window, as the platform would.
  void Press(QWidget* focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    focus->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(focus->hasFocus());
    QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key), modifiers);
  }

  // The kinds of control the focus can rest on.
  struct Focus {
    const char* name;
    std::function<QWidget*(TForm1&)> widget;
  };
  std::vector<Focus> EveryFocus() const {
    return {
        {"Play button", [](TForm1& f) -> QWidget* { return f.BitBtn2; }},
        {"Load File button", [](TForm1& f) -> QWidget* { return f.BitBtn1; }},
        {"Capture button", [](TForm1& f) -> QWidget* { return f.BitBtn3; }},
        {"step back button", [](TForm1& f) -> QWidget* { return f.BitBtn4; }},
        {"position slider", [](TForm1& f) -> QWidget* { return f.TrackBar1; }},
        {"speed slider", [](TForm1& f) -> QWidget* { return f.TrackBar2; }},
        {"jump field", [](TForm1& f) -> QWidget* { return f.MaskEdit1; }},
    };
  }
};

TEST_F(KeyboardTest, SpacePlaysFromEveryControlButTheJumpField) {
  for (const Focus& focus : EveryFocus()) {
    SCOPED_TRACE(focus.name);
    const bool jumpField = std::string(focus.name) == "jump field";
    OpenRecordingFile(4);
    delays.clear();
    prompts.informations.clear();
    Press(focus.widget(*form), Qt::Key_Space);
    if (jumpField) {
      EXPECT_TRUE(delays.empty());
      EXPECT_EQ(ShownFrame(), 0);
      EXPECT_EQ(form->MaskEdit1->text(), "0000000");
    } else {
      // The whole play loop, as a click runs it: frames 1 to 3, then the end.
      EXPECT_EQ(shownAtDelay.size(), 4u);
      EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
      EXPECT_EQ(ShownFrame(), 3);
    }
    shownAtDelay.clear();
    // The focused control was not worked instead: no capture, no dialog.
    EXPECT_TRUE(prompts.notices.empty());
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_TRUE(prompts.files.empty());
  }
}

TEST_F(KeyboardTest, SpaceDuringPlaybackIsPause) {
  OpenRecordingFile(50);
  duringDelay = [this](int n) {
    if (n == 3) Press(form->TrackBar2, Qt::Key_Space);
  };
  Press(form->BitBtn3, Qt::Key_Space);
  EXPECT_EQ(delays.size(), 3u);
  EXPECT_EQ(form->BitBtn2->text(), "Play");
  EXPECT_TRUE(form->BitBtn1->isEnabled());
  EXPECT_TRUE(prompts.informations.empty());
}

TEST_F(KeyboardTest, SpaceWithNoRecordingSaysPleaseLoad) {
  Press(form->BitBtn3, Qt::Key_Space);
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Please Load file!"});
  EXPECT_TRUE(delays.empty());
}

TEST_F(KeyboardTest, ArrowsStepExceptOnASliderOrTheJumpField) {
  struct Case {
    const char* description;
    std::function<QWidget*(TForm1&)> focus;
    int key;
    std::int64_t currentFrame;  // from frame 2, on screen
    int speedPosition;          // from the design's 5
  } cases[] = {
      {"Right on a button steps forward", [](TForm1& f) -> QWidget* { return f.BitBtn3; }, Qt::Key_Right, 3, 5},
      {"Left on a button steps back", [](TForm1& f) -> QWidget* { return f.BitBtn1; }, Qt::Key_Left, 1, 5},
      {"Right on the Play button steps forward", [](TForm1& f) -> QWidget* { return f.BitBtn2; }, Qt::Key_Right, 3,
       5},
      {"Right on the position slider moves it one step, two frames",
       [](TForm1& f) -> QWidget* { return f.TrackBar1; }, Qt::Key_Right, 4, 5},
      {"Left on the position slider moves it one step back", [](TForm1& f) -> QWidget* { return f.TrackBar1; },
       Qt::Key_Left, 0, 5},
      {"Right on the speed slider moves it", [](TForm1& f) -> QWidget* { return f.TrackBar2; }, Qt::Key_Right, 2, 6},
      {"Left on the speed slider moves it", [](TForm1& f) -> QWidget* { return f.TrackBar2; }, Qt::Key_Left, 2, 4},
      {"Right in the jump field moves its cursor only", [](TForm1& f) -> QWidget* { return f.MaskEdit1; },
       Qt::Key_Right, 2, 5},
      {"Left in the jump field moves its cursor only", [](TForm1& f) -> QWidget* { return f.MaskEdit1; },
       Qt::Key_Left, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    OpenRecordingFile(10);
    form->TrackBar2->setValue(5);
    form->BitBtn5Click();
    form->BitBtn5Click();
    ASSERT_EQ(ShownFrame(), 2);
    form->MaskEdit1->setCursorPosition(3);
    Press(c.focus(*form), c.key);
    EXPECT_EQ(state.CurrentFrame, c.currentFrame);
    EXPECT_EQ(ShownFrame(), c.currentFrame);
    EXPECT_EQ(form->TrackBar2->value(), c.speedPosition);
    EXPECT_EQ(state.PlaybackSpeed, 20 - c.speedPosition);
    const bool inField = c.focus(*form) == form->MaskEdit1;
    EXPECT_EQ(form->MaskEdit1->cursorPosition(), inField ? (c.key == Qt::Key_Right ? 4 : 2) : 3);
    EXPECT_TRUE(prompts.errors.empty());
  }
}

TEST_F(KeyboardTest, StepKeysPastTheEndKeepCounting) {
  OpenRecordingFile(3);
  for (int i = 0; i < 5; ++i) Press(form->BitBtn3, Qt::Key_Right);
  EXPECT_EQ(state.CurrentFrame, 5);
  EXPECT_EQ(ShownFrame(), 2);
  for (int i = 0; i < 3; ++i) Press(form->BitBtn3, Qt::Key_Left);
  EXPECT_EQ(state.CurrentFrame, 2);
  for (int i = 0; i < 4; ++i) Press(form->BitBtn3, Qt::Key_Left);
  EXPECT_EQ(state.CurrentFrame, 0);
}

TEST_F(KeyboardTest, CtrlOIsLoadFileFromEveryControl) {
  int frames = 2;
  for (const Focus& focus : EveryFocus()) {
    SCOPED_TRACE(focus.name);
    ++frames;
    const std::string path = dir.file("KEYS" + std::to_string(frames) + ".DAT");
    RecordingSpec spec;
    spec.frames = frames;
    ASSERT_TRUE(WriteRecording(path, spec));
    prompts.files.push_back(path);
    Press(focus.widget(*form), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(prompts.files.empty());
    EXPECT_EQ(state.fileState, FileState::Loaded);
    EXPECT_EQ(state.recordingPath, path);
    EXPECT_EQ(form->Label5->text(), QString::number(frames));
  }
}

TEST_F(KeyboardTest, CtrlODoesNothingWhileLoadFileIsDisabled) {
  OpenRecordingFile(20);
  prompts.files.push_back(dir.file("OTHER.DAT"));
  duringDelay = [this](int n) {
    if (n != 3) return;
    ASSERT_FALSE(form->BitBtn1->isEnabled());
    Press(form->BitBtn3, Qt::Key_O, Qt::ControlModifier);
  };
  Press(form->BitBtn3, Qt::Key_Space);
  EXPECT_EQ(prompts.files.size(), 1u);  // the dialog was never asked
  EXPECT_EQ(state.recordingPath, dir.file("VIDEO01.DAT"));
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  prompts.files.clear();
}

TEST_F(KeyboardTest, CtrlQClosesTheWindow) {
  Press(form->MaskEdit1, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(KeyboardTest, CtrlQDuringPlaybackClosesOnceTheLoopHasStopped) {
  OpenRecordingFile(50);
  duringDelay = [this](int n) {
    if (n != 3) return;
    Press(form->TrackBar1, Qt::Key_Q, Qt::ControlModifier);
    // The close waits for the play loop to return.
    EXPECT_TRUE(form->isVisible());
  };
  Press(form->BitBtn3, Qt::Key_Space);
  EXPECT_EQ(delays.size(), 3u);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(prompts.informations.empty());
}

TEST_F(KeyboardTest, EachButtonWithAKeyNamesItInItsTooltip) {
  struct Case {
    const char* description;
    QPushButton* button;
    TextRow row;
    const char* tooltip;
  } cases[] = {
      {"Load File", form->BitBtn1, KeyTexts().loadFileKey, "Load File (Ctrl+O)"},
      {"Play", form->BitBtn2, KeyTexts().playKey, "Play / Pause (Space)"},
      {"1<", form->BitBtn4, KeyTexts().stepBackKey, "One frame back (Left arrow)"},
      {">1", form->BitBtn5, KeyTexts().stepForwardKey, "One frame forward (Right arrow)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.button->toolTip(), c.tooltip);
    EXPECT_STRNE(c.row.chinese, "");
    EXPECT_STRNE(c.row.chinese, c.row.english);
  }
}

}  // namespace
