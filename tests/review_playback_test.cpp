// Going over a stretch with the keys a reviewer uses: playing backwards, J, K and L,
// comma and period, and the recorded pace, sent as real key events to the shown window.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "tests/window_fixture.h"
#include "texts/review_texts.h"
#include "texts/text_table.h"

namespace {

class ReviewTest : public ShownWindowTest {
 protected:
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form->windowHandle(), static_cast<Qt::Key>(key), modifiers);
  }
  // Shows frame `frame` as the step buttons would, from frame 0.
  void StepTo(int frame) {
    for (int i = 0; i < frame; ++i) form->controls().BitBtn5->click();
  }
  QAction* MenuItem(const TextRow& row) {
    for (QAction* item : form->controls().N3->menu()->actions()) {
      if (item->text() == QString::fromUtf8(row.english)) return item;
    }
    return nullptr;
  }
};

TEST_F(ReviewTest, PlayingBackwardsShowsTheFramesBeforeTheShownOneDownToFrameZeroThenSaysSo) {
  OpenRecordingFile(6);
  StepTo(3);
  Key(Qt::Key_Space, Qt::ShiftModifier);
  // The first wait comes with frame 3 still shown, then one after each of frames 2, 1 and 0.
  EXPECT_EQ(shownAtDelay, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(delays, (std::vector<int>{100, 152, 152, 152}));
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  EXPECT_EQ(state.CurrentFrame, 0);
  EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
  EXPECT_TRUE(form->controls().BitBtn1->isEnabled());
  EXPECT_FALSE(state.SliderSuppressed);
  // The slider's highlighted range ends at the frame shown, as in forward play.
  EXPECT_EQ(form->controls().TrackBar1->value(), 0);

  // From frame 0 it ends at once with the same notice; the menu item does the same.
  delays.clear();
  QAction* item = MenuItem(ReviewTexts().playBackwardsItem);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Space));
  item->trigger();
  EXPECT_EQ(delays, std::vector<int>{100});
  EXPECT_EQ(prompts.informations.size(), 2u);
}

TEST_F(ReviewTest, SpaceOrShiftSpaceWhilePlayingBackwardsPauses) {
  for (int pauseKey : {0, 1}) {
    SCOPED_TRACE(pauseKey ? "Shift+Space" : "Space");
    OpenRecordingFile(10);
    StepTo(8);
    delays.clear();
    shownAtDelay.clear();
    duringDelay = [&](int n) {
      if (n == 3) Key(Qt::Key_Space, pauseKey ? Qt::ShiftModifier : Qt::NoModifier);
    };
    Key(Qt::Key_Space, Qt::ShiftModifier);
    duringDelay = nullptr;
    EXPECT_EQ(shownAtDelay, (std::vector<int>{8, 7, 6}));
    EXPECT_EQ(ShownFrame(), 6);
    EXPECT_TRUE(prompts.informations.empty());
    EXPECT_FALSE(form->playing());
  }
}

TEST_F(ReviewTest, LPlaysJPlaysBackwardsEachAgainPlaysTwiceAsFastAndKPauses) {
  OpenRecordingFile(30);
  StepTo(10);
  duringDelay = [&](int n) {
    switch (n) {
      case 2: Key(Qt::Key_L); break;  // faster: 152 ms becomes 72
      case 3: Key(Qt::Key_L); break;  // and 32
      case 4: Key(Qt::Key_J); break;  // turns around at the same speed
      case 6: Key(Qt::Key_J); break;  // faster backwards: 12
      case 7: Key(Qt::Key_K); break;  // pauses
    }
  };
  Key(Qt::Key_L);
  EXPECT_EQ(delays, (std::vector<int>{100, 152, 72, 32, 32, 32, 12}));
  EXPECT_EQ(shownAtDelay, (std::vector<int>{10, 11, 12, 13, 12, 11, 10}));
  EXPECT_FALSE(form->playing());
  EXPECT_EQ(form->controls().TrackBar2->value(), 19);
  EXPECT_TRUE(prompts.informations.empty());
}

TEST_F(ReviewTest, CommaAndPeriodAndKHeldWithJOrLStepOneFrame) {
  OpenRecordingFile(10);
  struct Case {
    const char* description;
    std::function<void()> press;
    int shownAfter;
  } cases[] = {
      {"period", [&] { Key(Qt::Key_Period); }, 1},
      {"period again", [&] { Key(Qt::Key_Period); }, 2},
      {"comma", [&] { Key(Qt::Key_Comma); }, 1},
      {"K held, L",
       [&] {
         QTest::keyPress(form->windowHandle(), Qt::Key_K);
         Key(Qt::Key_L);
         Key(Qt::Key_L);
         QTest::keyRelease(form->windowHandle(), Qt::Key_K);
       },
       3},
      {"K held, J",
       [&] {
         QTest::keyPress(form->windowHandle(), Qt::Key_K);
         Key(Qt::Key_J);
         QTest::keyRelease(form->windowHandle(), Qt::Key_K);
       },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    c.press();
    EXPECT_EQ(ShownFrame(), c.shownAfter);
    EXPECT_EQ(state.CurrentFrame, c.shownAfter);
    EXPECT_FALSE(form->playing());
    EXPECT_TRUE(delays.empty());
  }
  // With K let go, L plays again.
  Key(Qt::Key_L);
  EXPECT_EQ(ShownFrame(), 9);
}

TEST_F(ReviewTest, AtTheRecordedPaceTheWaitsAreTheRecordedTimesAndALongGapPlaysAsTwoSeconds) {
  // Frames 0-4 share one second (200 ms apart), 5-7 follow a second apart, 8 comes five
  // seconds after 7, then one a second again.
  RecordingSpec spec;
  spec.frames = 11;
  spec.secondsPerFrame = 0;
  spec.clockShiftFrom = {{5, 1}, {6, 1}, {7, 1}, {8, 5}, {9, 1}, {10, 1}};
  OpenRecordingFile(spec);
  WaitForScan(*form);

  QAction* pace = MenuItem(ReviewTexts().recordedPaceItem);
  ASSERT_NE(pace, nullptr);
  EXPECT_TRUE(pace->isCheckable());
  Key(Qt::Key_P);
  EXPECT_TRUE(pace->isChecked());
  EXPECT_EQ(form->controls().TrackBar2->toolTip(), "Recorded pace ×1: to the right is faster");

  std::vector<QString> notes;
  duringDelay = [&](int) {
    QString shown;
    for (QLabel* label : form->controls().Image1->findChildren<QLabel*>()) {
      if (label->isVisible() && label->text().contains("no frame recorded")) shown = label->text();
    }
    notes.push_back(shown);
  };
  Key(Qt::Key_Space);
  // The last wait, after frame 10, has no next frame to take its time from.
  EXPECT_EQ(delays, (std::vector<int>{100, 200, 200, 200, 200, 1000, 1000, 2000, 1000, 1000, 152}));
  ASSERT_EQ(notes.size(), 11u);
  EXPECT_EQ(notes[7], "5 s with no frame recorded: played as 2 s");
  EXPECT_EQ(notes[8], "");
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});

  // The speed slider scales the pace: sixteen times as fast at the far right.
  form->controls().TrackBar2->setValue(20);
  EXPECT_EQ(form->controls().TrackBar2->toolTip(), "Recorded pace ×16: to the right is faster");
  form->controls().TrackBar1->setValue(0);
  delays.clear();
  Key(Qt::Key_Space);
  EXPECT_EQ(delays, (std::vector<int>{100, 13, 13, 13, 13, 63, 63, 125, 63, 63, 2}));

  // Off again, the fixed interval.
  Key(Qt::Key_P);
  EXPECT_FALSE(pace->isChecked());
  EXPECT_EQ(form->controls().TrackBar2->toolTip(), QString::fromUtf8(KeyTexts().speedSliderHint.english) +
                                                       "\n2 ms between frames, at most 500 frames a second");
}

TEST_F(ReviewTest, EveryNewItemAndKeyTextHasAChineseForm) {
  for (const TextRow& row : {ReviewTexts().playBackwardsItem, ReviewTexts().recordedPaceItem,
                             ReviewTexts().gapShortened, ReviewTexts().paceFactorHint}) {
    EXPECT_STRNE(row.chinese, "");
    EXPECT_STRNE(row.chinese, row.english);
  }
}

}  // namespace
