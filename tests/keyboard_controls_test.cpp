// The window's keys, sent as real key events to the shown window with the focus on
// each kind of control.

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUrl>
#include <functional>

#include "look/qt_path.h"
#include "player/go_to_time_dialog.h"
#include "player/keyboard_controls.h"
#include "tests/window_fixture.h"
#include "texts/text_table.h"

namespace {

// Drives the shown window with key, mouse and drop events and checks what the user would see
// against the player's state. A test opens a recording, puts the focus on a control, sends a key,
// then compares `state`, the frame on screen and the boxes noted in `prompts`. Playback runs
// inside the key press that starts it, so a test that must act during playback sets `duringDelay`
// first and the hook acts from within the play loop. Table tests reuse one window for their rows,
// so state left by one row must be reset or allowed for in the next.
class KeyboardTest : public ShownWindowTest {
 protected:
  // Presses `key` as the keyboard's auto-repeat does while it is held, with the focus
  // where it is.
  void Repeat(int key, int times) {
    // These are presses flagged as auto-repeat, with no release between them. The first, unflagged
    // press of a held key is not sent here, so callers send it themselves before calling this.
    for (int i = 0; i < times; ++i) {
      QTest::simulateEvent(form->windowHandle(), true, key, Qt::NoModifier, QString(), true);
    }
  }

  // The kinds of control the focus can rest on.
  struct Focus {
    // Shown in the failure trace, and also compared with "jump field" in the Space test, so
    // renaming that entry changes which expectations apply to it.
    const char* name;
    // Looks the control up in the form passed in at the moment of use, so the table holds no
    // widget pointers of its own.
    std::function<QWidget*(TForm1&)> widget;
  };
  // One entry for each control that might want a key for itself: buttons take Space, sliders take
  // arrows, the field takes text. Tests that loop over this list prove that a window key wins, or
  // in the jump field's case gives way, wherever the focus is.
  std::vector<Focus> EveryFocus() const {
    return {
        {"Play button", [](TForm1& f) -> QWidget* { return f.controls().BitBtn2; }},
        {"Load File button", [](TForm1& f) -> QWidget* { return f.controls().BitBtn1; }},
        {"Capture button", [](TForm1& f) -> QWidget* { return f.controls().BitBtn3; }},
        {"step back button", [](TForm1& f) -> QWidget* { return f.controls().BitBtn4; }},
        {"position slider", [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; }},
        {"speed slider", [](TForm1& f) -> QWidget* { return f.controls().TrackBar2; }},
        {"jump field", [](TForm1& f) -> QWidget* { return f.controls().MaskEdit1; }},
    };
  }
};

// Space would normally press a focused button, so each round checks both that playback ran and
// that the focused control's own action did not. The jump field is the exception: there Space
// neither plays nor changes the seven digits.
TEST_F(KeyboardTest, SpacePlaysFromEveryControlButTheJumpField) {
  for (const Focus& focus : EveryFocus()) {
    SCOPED_TRACE(focus.name);
    const bool jumpField = std::string(focus.name) == "jump field";
    // Reopening each round puts the player back on frame 0, since the round before may have played
    // through to frame 3. The expected counts below depend on that start.
    OpenRecordingFile(4);
    delays.clear();
    prompts.informations.clear();
    Press(focus.widget(*form), Qt::Key_Space);
    if (jumpField) {
      EXPECT_TRUE(delays.empty());
      EXPECT_EQ(ShownFrame(), 0);
      EXPECT_EQ(form->controls().MaskEdit1->text(), "0000000");
    } else {
      // The whole play loop, as a click runs it: frames 1 to 3, then the end.
      EXPECT_EQ(shownAtDelay.size(), 4u);
      EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
      EXPECT_EQ(ShownFrame(), 3);
    }
    // Unlike `delays`, this list is not cleared before the press, so it is emptied here to let the
    // next round's count of 4 start from nothing.
    shownAtDelay.clear();
    // The focused control was not worked instead: no capture, no dialog.
    EXPECT_TRUE(prompts.notices.empty());
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_TRUE(prompts.files.empty());
  }
}

// The second Space arrives with the focus on a different control from the first, so pausing cannot
// depend on where playback was started.
TEST_F(KeyboardTest, SpaceDuringPlaybackIsPause) {
  OpenRecordingFile(50);
  // Runs inside the play loop's third delay, so this key press is nested within the one that
  // started playback.
  duringDelay = [this](int n) {
    if (n == 3) Press(form->controls().TrackBar2, Qt::Key_Space);
  };
  // Returns only once playback has ended. Three delays in total mean the loop stopped at the pause
  // without waiting for another frame, and the empty information list means a pause is not
  // reported as reaching the end.
  Press(form->controls().BitBtn3, Qt::Key_Space);
  EXPECT_EQ(delays.size(), 3u);
  EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
  EXPECT_TRUE(form->controls().BitBtn1->isEnabled());
  EXPECT_TRUE(prompts.informations.empty());
}

// The focus is on the Capture button, so the single error must come from the play key finding
// nothing loaded.
TEST_F(KeyboardTest, SpaceWithNoRecordingSaysPleaseLoad) {
  Press(form->controls().BitBtn3, Qt::Key_Space);
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Please Load file!"});
  EXPECT_TRUE(delays.empty());
}

// A button has no use for the arrows, so they step the recording by one frame. A slider or the
// jump field keeps them for itself, and the expected frame, speed and cursor show that only that
// control reacted.
TEST_F(KeyboardTest, ArrowsStepExceptOnASliderOrTheJumpField) {
  struct Case {
    const char* description;
    std::function<QWidget*(TForm1&)> focus;
    int key;
    std::int64_t currentFrame;  // from frame 2, on screen
    int speedPosition;          // from the design's 5
  } cases[] = {
      {"Right on a button steps forward", [](TForm1& f) -> QWidget* { return f.controls().BitBtn3; }, Qt::Key_Right, 3,
       5},
      {"Left on a button steps back", [](TForm1& f) -> QWidget* { return f.controls().BitBtn1; }, Qt::Key_Left, 1, 5},
      {"Right on the Play button steps forward", [](TForm1& f) -> QWidget* { return f.controls().BitBtn2; },
       Qt::Key_Right, 3, 5},
      {"Right on the position slider moves it one step, two frames",
       [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; }, Qt::Key_Right, 4, 5},
      {"Left on the position slider moves it one step back",
       [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; }, Qt::Key_Left, 0, 5},
      {"Right on the speed slider moves it", [](TForm1& f) -> QWidget* { return f.controls().TrackBar2; },
       Qt::Key_Right, 2, 6},
      {"Left on the speed slider moves it", [](TForm1& f) -> QWidget* { return f.controls().TrackBar2; }, Qt::Key_Left,
       2, 4},
      {"Right in the jump field moves its cursor only", [](TForm1& f) -> QWidget* { return f.controls().MaskEdit1; },
       Qt::Key_Right, 2, 5},
      {"Left in the jump field moves its cursor only", [](TForm1& f) -> QWidget* { return f.controls().MaskEdit1; },
       Qt::Key_Left, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    OpenRecordingFile(10);
    // The rows for the speed slider leave it at 6 or 4, and opening a recording is not relied on
    // to restore it.
    form->controls().TrackBar2->setValue(5);
    form->BitBtn5Click();
    form->BitBtn5Click();
    ASSERT_EQ(ShownFrame(), 2);
    // Position 3 lies inside the seven digits, so the cursor has room to move either way: Right
    // gives 4 and Left gives 2. With the focus elsewhere it has to stay at 3.
    form->controls().MaskEdit1->setCursorPosition(3);
    Press(c.focus(*form), c.key);
    EXPECT_EQ(state.CurrentFrame, c.currentFrame);
    EXPECT_EQ(ShownFrame(), c.currentFrame);
    EXPECT_EQ(form->controls().TrackBar2->value(), c.speedPosition);
    // Position and delay setting run in opposite directions: position 5 gives 15, one step right
    // gives 14, and one step left gives 16.
    EXPECT_EQ(state.PlaybackSpeed, 20 - c.speedPosition);
    const bool inField = c.focus(*form) == form->controls().MaskEdit1;
    EXPECT_EQ(form->controls().MaskEdit1->cursorPosition(), inField ? (c.key == Qt::Key_Right ? 4 : 2) : 3);
    EXPECT_TRUE(prompts.errors.empty());
  }
}

// Where the style draws `part` of `slider`.
QRect SliderPart(const QSlider& slider, QStyle::SubControl part) {
  // The option is filled in by hand because QSlider's own initStyleOption is protected. Range,
  // position and orientation must match the live slider, or the handle's rectangle would be
  // computed for another place than the one drawn.
  QStyleOptionSlider opt;
  opt.initFrom(&slider);
  opt.minimum = slider.minimum();
  opt.maximum = slider.maximum();
  opt.sliderPosition = slider.sliderPosition();
  opt.sliderValue = slider.value();
  opt.orientation = slider.orientation();
  opt.tickPosition = slider.tickPosition();
  opt.subControls = QStyle::SC_All;
  return slider.style()->subControlRect(QStyle::CC_Slider, &opt, part, &slider);
}

// A mouse action on the slider hands the focus to the Play button, so the next arrow is a
// one-frame step. Reaching the slider with Tab leaves the focus there, and the arrow then moves it
// by its own step of two frames.
TEST_F(KeyboardTest, AfterTheMouseOnThePositionSliderTheArrowsStepOneFrame) {
  struct Case {
    const char* description;
    // What the user does to the slider, which stands at frame 10's step.
    std::function<void(QSlider& slider)> act;
    // Frame shown after the act, then after Right.
    std::int64_t afterAct;
    // In both frame fields -1 means the exact frame is not fixed, because it depends on the
    // slider's drawn size. The test then takes the frame the mouse led to and expects Right to
    // show the one after it.
    std::int64_t afterRight;
    bool playFocused;
  } cases[] = {
      {"a click on the groove right of the thumb",
       [](QSlider& s) {
         const QRect groove = SliderPart(s, QStyle::SC_SliderGroove);
         QTest::mouseClick(&s, Qt::LeftButton, Qt::NoModifier, QPoint(groove.right() - 5, groove.center().y()));
       },
       -1, -1, true},
      {"a drag of the thumb",
       [](QSlider& s) {
         const QPoint thumb = SliderPart(s, QStyle::SC_SliderHandle).center();
         QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, thumb);
         // A move event has no button of its own that changed, hence NoButton, while the next
         // argument reports the left button as still held during the drag.
         QMouseEvent move(QEvent::MouseMove, QPointF(thumb + QPoint(40, 0)),
                          s.mapToGlobal(QPointF(thumb + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&s, &move);
         QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(40, 0));
       },
       -1, -1, true},
      {"tabbed into: the slider's own keys, two frames a step", [](QSlider& s) { s.setFocus(Qt::TabFocusReason); }, 10,
       12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    OpenRecordingFile(60);
    form->jumpTo(10);
    ASSERT_EQ(ShownFrame(), 10);
    QSlider& slider = *form->controls().TrackBar1;
    c.act(slider);
    // With 60 frames the slider's last step is frame 58, so even a mouse action that reaches the
    // far end leaves frame 59 for Right to step to.
    const std::int64_t after = c.afterAct < 0 ? state.CurrentFrame : c.afterAct;
    if (c.afterAct < 0) {
      EXPECT_NE(after, 10) << "the mouse did not move the slider";
    }
    EXPECT_EQ(ShownFrame(), after);
    EXPECT_EQ(form->controls().BitBtn2->hasFocus(), c.playFocused);
    // Sent to the window and not to the slider, so Qt delivers it to whichever widget has the
    // focus after the mouse action.
    QTest::keyClick(form->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(ShownFrame(), c.afterRight < 0 ? after + 1 : c.afterRight);
    EXPECT_EQ(state.CurrentFrame, c.afterRight < 0 ? after + 1 : c.afterRight);
    EXPECT_TRUE(prompts.errors.empty());
  }
}

// Home and End go to the recording's ends unless the focused control uses them itself. The slider
// moves in steps of two, so with 60 frames its own End stops at 58, while the window's End reaches
// 59.
TEST_F(KeyboardTest, HomeAndEndShowTheFirstAndLastFrameAndTheZoomKeysAllZoom) {
  struct Case {
    const char* description;
    std::function<QWidget*(TForm1&)> focus;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::int64_t frame;  // from frame 5
    int zoomSteps;       // from one step in
  } cases[] = {
      {"Home on Play: the first frame", [](TForm1& f) -> QWidget* { return f.controls().BitBtn2; }, Qt::Key_Home,
       Qt::NoModifier, 0, 1},
      {"End on Play: the last frame", [](TForm1& f) -> QWidget* { return f.controls().BitBtn2; }, Qt::Key_End,
       Qt::NoModifier, 59, 1},
      {"End on the position slider is its own: its last step, frame 58",
       [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; }, Qt::Key_End, Qt::NoModifier, 58, 1},
      {"Home in the jump field moves its cursor only", [](TForm1& f) -> QWidget* { return f.controls().MaskEdit1; },
       Qt::Key_Home, Qt::NoModifier, 5, 1},
      {"= zooms in as + does", [](TForm1& f) -> QWidget* { return f.controls().BitBtn2; }, Qt::Key_Equal,
       Qt::NoModifier, 5, 2},
      {"Ctrl++ zooms in", [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; }, Qt::Key_Plus,
       Qt::ControlModifier, 5, 2},
      {"Ctrl+= zooms in", [](TForm1& f) -> QWidget* { return f.controls().BitBtn3; }, Qt::Key_Equal,
       Qt::ControlModifier, 5, 2},
      {"Ctrl+- zooms out", [](TForm1& f) -> QWidget* { return f.controls().BitBtn3; }, Qt::Key_Minus,
       Qt::ControlModifier, 5, 0},
  };
  OpenRecordingFile(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Starting at frame 5 and one zoom step in leaves room to move both ways, so a key that does
    // nothing differs from one that goes to an end or zooms out. fit() comes first because zoom
    // steps add up from row to row.
    form->jumpTo(5);
    form->pictureZoom().fit();
    form->pictureZoom().zoomIn();
    ASSERT_EQ(form->controls().Image1->view().steps, 1);
    Press(c.focus(*form), c.key, c.modifiers);
    EXPECT_EQ(ShownFrame(), c.frame);
    EXPECT_EQ(state.CurrentFrame, c.frame);
    EXPECT_EQ(form->controls().Image1->view().steps, c.zoomSteps);
  }
  EXPECT_TRUE(prompts.errors.empty());
}

// The three rows fit a delay of (20 - position) * 10 + 2 ms. Position 5 gives 152 ms, and 1000 /
// 152 is 6.58 frames a second; position 20 still leaves 2 ms, so the rate stays finite at 500.
TEST_F(KeyboardTest, TheSpeedSlidersTooltipFollowsItsValue) {
  const struct {
    int position;
    const char* value;
  } cases[] = {{0, "202 ms between frames, at most 4.95 frames a second"},
               {5, "152 ms between frames, at most 6.58 frames a second"},
               {20, "2 ms between frames, at most 500 frames a second"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    form->controls().TrackBar2->setValue(c.position);
    EXPECT_EQ(form->controls().TrackBar2->toolTip(),
              QStringLiteral("Playback speed: to the right is faster\n") + QString::fromUtf8(c.value));
  }
}

// The counter and the picture part company past the end. Five steps on a three-frame recording
// bring CurrentFrame to 5 while frame 2 stays on screen, so three steps back only return the
// counter to 2. At the start there is no such overrun: four more steps back stop at 0.
TEST_F(KeyboardTest, StepKeysPastTheEndKeepCounting) {
  OpenRecordingFile(3);
  for (int i = 0; i < 5; ++i) Press(form->controls().BitBtn3, Qt::Key_Right);
  EXPECT_EQ(state.CurrentFrame, 5);
  EXPECT_EQ(ShownFrame(), 2);
  for (int i = 0; i < 3; ++i) Press(form->controls().BitBtn3, Qt::Key_Left);
  EXPECT_EQ(state.CurrentFrame, 2);
  for (int i = 0; i < 4; ++i) Press(form->controls().BitBtn3, Qt::Key_Left);
  EXPECT_EQ(state.CurrentFrame, 0);
}

TEST_F(KeyboardTest, CtrlOIsLoadFileFromEveryControl) {
  int frames = 2;
  for (const Focus& focus : EveryFocus()) {
    SCOPED_TRACE(focus.name);
    // Gives every round its own file name and length, from 3 frames up to 9, so the path and the
    // frame count shown can only match if this round's file was really loaded.
    ++frames;
    const std::string path = PathApart("KEYS" + std::to_string(frames) + ".DAT");
    RecordingSpec spec;
    spec.frames = frames;
    ASSERT_TRUE(WriteRecording(path, spec));
    // Queued as the answer for the file dialog. The list being empty afterwards shows that the
    // shortcut asked for a file.
    prompts.files.push_back(path);
    Press(focus.widget(*form), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(prompts.files.empty());
    EXPECT_EQ(state.fileState, FileState::Loaded);
    EXPECT_EQ(state.recordingPath, path);
    EXPECT_EQ(form->controls().Label5->text(), QString::number(frames));
  }
}

// The shortcut follows the button's enabled state. An answer is queued but must remain unused, and
// playback has to run on undisturbed to its usual end.
TEST_F(KeyboardTest, CtrlODoesNothingWhileLoadFileIsDisabled) {
  OpenRecordingFile(20);
  prompts.files.push_back(dir.file("OTHER.DAT"));
  duringDelay = [this](int n) {
    if (n != 3) return;
    // An ASSERT in a lambda leaves only the lambda, so after a failure here playback and the
    // checks below still run.
    ASSERT_FALSE(form->controls().BitBtn1->isEnabled());
    Press(form->controls().BitBtn3, Qt::Key_O, Qt::ControlModifier);
  };
  Press(form->controls().BitBtn3, Qt::Key_Space);
  EXPECT_EQ(prompts.files.size(), 1u);  // the dialog was never asked
  EXPECT_EQ(state.recordingPath, dir.file("VIDEO01.DAT"));
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  prompts.files.clear();
}

// Before a recording is loaded the key must not even create the dialog. Afterwards it has to work
// from the jump field too, without leaving any text in it.
TEST_F(KeyboardTest, CtrlGOpensGoToTimeFromEveryControlOnceARecordingIsLoaded) {
  Press(form->controls().BitBtn2, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(form->timeJump().dialog(), nullptr);
  OpenRecordingFile(4);
  for (const Focus& focus : EveryFocus()) {
    SCOPED_TRACE(focus.name);
    // The dialog opened in the round before may have taken the activation, and the window's
    // shortcuts work only while the window is active. Processing events lets the change take
    // effect before the assertion.
    form->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->isActiveWindow());
    Press(focus.widget(*form), Qt::Key_G, Qt::ControlModifier);
    ASSERT_NE(form->timeJump().dialog(), nullptr);
    EXPECT_TRUE(form->timeJump().dialog()->isVisible());
    EXPECT_EQ(form->controls().MaskEdit1->text(), "0000000");
    // Without this the next round's visibility check would pass on the dialog left open by this
    // one.
    form->timeJump().dialog()->hide();
  }
  EXPECT_TRUE(prompts.errors.empty());
  EXPECT_EQ(form->controls().GoToTimeItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
}

// Tried from the jump field, the control most likely to keep a key for itself.
TEST_F(KeyboardTest, CtrlQClosesTheWindow) {
  Press(form->controls().MaskEdit1, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
}

// Here the close request comes from inside the play loop. Playback must stop before the window
// disappears, and the form has to outlive the close, because the loop beneath still returns
// through it.
TEST_F(KeyboardTest, CtrlQDuringPlaybackEndsItAndCloses) {
  OpenRecordingFile(50);
  duringDelay = [this](int n) {
    if (n != 3) return;
    Press(form->controls().TrackBar1, Qt::Key_Q, Qt::ControlModifier);
    // Playback has ended before the window went, with the Play button idle again.
    EXPECT_FALSE(form->playing());
    EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
    EXPECT_FALSE(form->isVisible());
  };
  // Three delays show that the loop did not wait again after the window closed, and no "play
  // finished!" box may appear over a closed window.
  Press(form->controls().BitBtn3, Qt::Key_Space);
  EXPECT_EQ(delays.size(), 3u);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(prompts.informations.empty());
}

// The speed slider's text contains its current value, so its row also relies on the design
// position of 5, which gives 152 ms.
TEST_F(KeyboardTest, EachButtonWithAKeyNamesItAndTheOtherControlsSayHowTheyWork) {
  struct Case {
    const char* description;
    QWidget* control;
    TextRow row;
    const char* tooltip;
  } cases[] = {
      {"Load File", form->controls().BitBtn1, KeyTexts().loadFileKey, "Load File (Ctrl+O)"},
      {"Play", form->controls().BitBtn2, KeyTexts().playKey,
       "Play / Pause (Space); L plays, J plays backwards, K pauses"},
      {"1<", form->controls().BitBtn4, KeyTexts().stepBackKey, "One frame back (Left arrow, comma, or J with K held)"},
      {">1", form->controls().BitBtn5, KeyTexts().stepForwardKey,
       "One frame forward (Right arrow, period, or L with K held)"},
      {"the jump field's seven digits", form->controls().MaskEdit1, KeyTexts().jumpFieldHint,
       "Type 7 digits: 0000042 shows frame 42"},
      {"the speed slider's direction and value", form->controls().TrackBar2, KeyTexts().speedSliderHint,
       "Playback speed: to the right is faster\n152 ms between frames, at most 6.58 frames a second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.control->toolTip(), c.tooltip);
    // A text must exist in Chinese and differ from the English, which catches a row left empty or
    // filled with a copy.
    EXPECT_STRNE(c.row.chinese, "");
    EXPECT_STRNE(c.row.chinese, c.row.english);
  }
}

// Nothing is clicked or focused beforehand, so this is the focus as the window first appears.
TEST_F(KeyboardTest, TheFocusStartsOnThePlayButton) {
  EXPECT_EQ(QApplication::focusWidget(), form->controls().BitBtn2);
  // So the first Right is one frame, as the >1 tooltip says, not a slider step of two.
  OpenRecordingFile(10);
  QTest::keyClick(form->windowHandle(), Qt::Key_Right);
  EXPECT_EQ(state.CurrentFrame, 1);
  EXPECT_EQ(ShownFrame(), 1);
}

// If the focus stayed on a slider after opening, the first Right would move that slider and not
// step one frame. The rows cover the button, the shortcut, a drop and a cancelled dialog.
TEST_F(KeyboardTest, EveryKindOfOpeningPutsTheFocusBackOnThePlayButton) {
  struct Case {
    const char* description;
    std::function<QWidget*(TForm1&)> focusBefore;
    std::function<void(const std::string& path)> open;
  } cases[] = {
      {"a click on Load File", [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; },
       [this](const std::string& path) {
         prompts.files.push_back(path);
         QTest::mouseClick(form->controls().BitBtn1, Qt::LeftButton);
       }},
      {"Ctrl+O on the position slider", [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; },
       [this](const std::string& path) {
         prompts.files.push_back(path);
         QTest::keyClick(form->windowHandle(), Qt::Key_O, Qt::ControlModifier);
       }},
      {"Ctrl+O in the jump field", [](TForm1& f) -> QWidget* { return f.controls().MaskEdit1; },
       [this](const std::string& path) {
         prompts.files.push_back(path);
         QTest::keyClick(form->windowHandle(), Qt::Key_O, Qt::ControlModifier);
       }},
      {"a drop with the speed slider focused", [](TForm1& f) -> QWidget* { return f.controls().TrackBar2; },
       [this](const std::string& path) {
         QMimeData data;
         data.setUrls({QUrl::fromLocalFile(PathToQt(path))});
         // Qt offers a drop only to a target that has accepted the drag, so the enter event goes
         // first, as in a real drag.
         QDragEnterEvent enter(QPoint(320, 240), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(form.get(), &enter);
         QDropEvent drop(QPointF(320, 240), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(form.get(), &drop);
         ASSERT_TRUE(drop.isAccepted());
         QCoreApplication::processEvents();
       }},
      {"a Load File whose dialog was cancelled", [](TForm1& f) -> QWidget* { return f.controls().TrackBar1; },
       [this](const std::string&) {
         // Nothing new is opened in this row, so it continues with the recording from the drop
         // row, already one frame in. That is why the check below compares with the frame read
         // beforehand and not with a fixed number.
         prompts.files.push_back("");
         QTest::keyClick(form->windowHandle(), Qt::Key_O, Qt::ControlModifier);
       }},
  };
  int frames = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string path = PathApart("FOCUS" + std::to_string(++frames) + ".DAT");
    RecordingSpec spec;
    spec.frames = frames;
    ASSERT_TRUE(WriteRecording(path, spec));
    QWidget* before = c.focusBefore(*form);
    before->setFocus(Qt::OtherFocusReason);
    // Confirms that the focus really left the Play button, otherwise the check after opening would
    // prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), before);
    c.open(path);
    EXPECT_TRUE(prompts.files.empty());
    EXPECT_EQ(QApplication::focusWidget(), form->controls().BitBtn2);
    // Right now steps one frame.
    const std::int64_t from = state.CurrentFrame;
    QTest::keyClick(form->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(state.CurrentFrame, from + 1);
    EXPECT_TRUE(prompts.errors.empty());
  }
}

// The rows build on one another and the recording is opened only once, so their order matters.
// Holding a key is meant to stop at the edge of the five frames, while separate presses keep
// counting.
TEST_F(KeyboardTest, HeldStepKeysStopAtTheEndsWhereSinglePressesGoOn) {
  OpenRecordingFile(5);
  struct Step {
    const char* description;
    int key;
    bool held;  // one press then this many repeats; otherwise single presses
    int times;
    std::int64_t currentFrame;
    int shown;
  } steps[] = {
      {"held Right steps with each repeat up to the last frame and no further", Qt::Key_Right, true, 10, 4, 4},
      {"single Right presses still count on past the end", Qt::Key_Right, false, 3, 7, 4},
      {"held Right past the end adds no more steps", Qt::Key_Right, true, 10, 8, 4},
      {"held Left comes back through the steps and stops at frame 0", Qt::Key_Left, true, 20, 0, 0},
      {"single Left at frame 0 does nothing", Qt::Key_Left, false, 2, 0, 0},
      {"held Right from frame 0 steps again", Qt::Key_Right, true, 2, 3, 3},
  };
  // From frame 0 a held Right counts 1 with the press and 2, 3, 4 with repeats, and the other
  // seven repeats are ignored. Three single presses then reach 7, and another held Right adds only
  // its first press, giving 8. The held Left presses to 7 and repeats down to 0.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.description);
    if (s.held) {
      QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(s.key));
      Repeat(s.key, s.times);
    } else {
      for (int i = 0; i < s.times; ++i) QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(s.key));
    }
    EXPECT_EQ(state.CurrentFrame, s.currentFrame);
    EXPECT_EQ(ShownFrame(), s.shown);
  }
  EXPECT_TRUE(prompts.errors.empty());
}

// Checks the edge rule directly on a bare PlayerState, without any key events. Reaching an end
// needs a loaded recording: at frame 0 with nothing loaded both answers are false, so the step
// still goes ahead and can show its error box.
TEST_F(KeyboardTest, StepsReachAnEndOnlyWithARecordingAndAtItsEdges) {
  struct Case {
    const char* description;
    int frames;  // 0: nothing loaded
    std::int64_t currentFrame;
    bool backReaches, forwardReaches;
  } cases[] = {
      {"nothing loaded: a step shows its box", 0, 0, false, false},
      {"frame 0 of ten", 10, 0, true, false},
      {"a middle frame", 10, 5, false, false},
      {"the last frame", 10, 9, false, true},
      {"past the end", 10, 14, false, true},
      {"a one-frame recording", 1, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Built anew for each row, so the row with 0 frames keeps the default, unloaded state.
    PlayerState s;
    if (c.frames > 0) {
      s.fileState = FileState::Loaded;
      s.setFrameCount(static_cast<std::uint32_t>(c.frames));
    }
    // Set directly because it may lie outside the recording: 14 of ten frames counts as being at
    // the forward end but not at the back one.
    s.CurrentFrame = c.currentFrame;
    EXPECT_EQ(StepReachesEnd(s, StepDirection::Back), c.backReaches);
    EXPECT_EQ(StepReachesEnd(s, StepDirection::Forward), c.forwardReaches);
  }
}

TEST_F(KeyboardTest, TheMenuNamesCtrlQBesideItsQuitItem) {
  ASSERT_NE(form->controls().N3->menu(), nullptr);
  EXPECT_EQ(form->controls().N3->menu()->actions().back(), form->controls().quitItem) << "Quit is not last";
  EXPECT_EQ(form->controls().quitItem->text(), "Quit");
  EXPECT_STRNE(KeyTexts().quitItem.chinese, "");
  EXPECT_EQ(form->controls().quitItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Runs the menu item itself and not its shortcut, so both ways of quitting are covered between
  // this test and the Ctrl+Q ones.
  form->controls().quitItem->trigger();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
