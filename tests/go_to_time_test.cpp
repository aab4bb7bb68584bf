// "Go to time", offscreen: from the menu item to the frame shown, with the header scan
// over, held part way, and during playback.

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "player/go_to_time_dialog.h"
#include "player/time_field.h"
#include "tests/window_fixture.h"
#include "texts/text_table.h"
#include "tools/recording_writer.h"

namespace {

// Frame 0 is recorded at 15:30:12, one frame a second.
RecordingSpec ClockBack(int frames, int at, long back) {
  RecordingSpec spec = SmallRecordingSpec(frames);
  spec.clockShiftFrom = {{at, -back}};
  return spec;
}

class GoToTimeTest : public WindowTest {
 protected:
  void TearDown() override {
    hold->scan = false;
    hold->lookup = false;
    WindowTest::TearDown();
  }

  // Runs the window's events until no Go waits for headers.
  void WaitForAnswer() {
    EXPECT_TRUE(RunEventsUntil([this] { return !form->timeJump().waiting(); })) << "no answer came";
  }

  // Chooses the menu item, as a click in the open menu does.
  GoToTimeDialog* OpenFromMenu() {
    QMenu* menu = form->controls().N3->menu();
    EXPECT_TRUE(menu->actions().contains(form->controls().GoToTimeItem));
    emit menu->aboutToShow();
    EXPECT_TRUE(form->controls().GoToTimeItem->isEnabled());
    form->controls().GoToTimeItem->trigger();
    return form->timeJump().dialog();
  }

  GoToTimeDialog* dialog() const { return form->timeJump().dialog(); }
  QString Status() const { return dialog()->statusLabel->text(); }
  // Types a recorded time into the field and presses Go.
  void Go(const QString& typed) {
    TypeOver(typed);
    ASSERT_EQ(dialog()->timeField->text(), typed);
    dialog()->goButton->click();
  }
  // Selects the field's whole text, as Ctrl+A does, and types `keys` over it.
  void TypeOver(const QString& keys) {
    TimeField* field = dialog()->timeField;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, keys);
  }

  // Holds the header scan after its first stretch until it is given up.
  void HoldTheScan() {
    form->headerScanner().afterStretch = [h = hold](std::uint32_t, const std::atomic<bool>& stopped) {
      while (h->scan && !stopped) std::this_thread::yield();
    };
  }
  // Counts the time search's reads and holds each while `hold->lookup` is set. Neither
  // thread is waited for, so what they touch is their own to keep.
  void HoldTheLookup() {
    form->timeJump().lookup().beforeRead = [h = hold](std::uint32_t) {
      ++h->reads;
      while (h->lookup) std::this_thread::yield();
    };
  }
  // Runs the window's events until the scan has handed over its first stretch.
  void WaitForFirstStretch() {
    EXPECT_TRUE(RunEventsUntil([this] { return form->scanResults().stamps().size() >= 64; }));
  }
  struct Hold {
    std::atomic<bool> scan{true};
    std::atomic<bool> lookup{true};
    std::atomic<int> reads{0};
  };
  std::shared_ptr<Hold> hold = std::make_shared<Hold>();
};

TEST_F(GoToTimeTest, FromTheMenuToTheShownFrameAndEachOccurrenceInTurn) {
  // Back 20 seconds at frame 40: 15:30:42 is frame 30's time and frame 50's.
  OpenRecordingFile(ClockBack(60, 40, 20));
  WaitForScan(*form);
  const QList<QAction*> items = form->controls().N3->menu()->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[0], form->controls().N4);
  EXPECT_EQ(items[1], form->controls().GoToTimeItem);
  EXPECT_EQ(form->controls().GoToTimeItem->text(), "Go to time…");

  GoToTimeDialog* d = OpenFromMenu();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle(), "Go to time");
  EXPECT_EQ(d->timeField->text(), "2010/04/02 15:30:12");  // the shown frame's
  EXPECT_EQ(d->firstLabel->text(), "First frame recorded: 2010/04/02 15:30:12");
  EXPECT_EQ(d->lastLabel->text(), "Last frame recorded: 2010/04/02 15:30:51");
  EXPECT_TRUE(d->goButton->isDefault());
  EXPECT_EQ(d->goButton->text(), "Go");
  EXPECT_EQ(d->closeButton->text(), "Close");

  struct Step {
    const char* description;
    QString typed;
    int frame;
    QString status;
  };
  const Step steps[] = {
      {"first occurrence", "2010/04/02 15:30:42", 30,
       "This time occurs 2 times: shown is the first; Go again for the next"},
      {"Go again: the next", "2010/04/02 15:30:42", 50,
       "This time occurs 2 times: shown is the last; Go again for the first"},
      {"and again: the first", "2010/04/02 15:30:42", 30,
       "This time occurs 2 times: shown is the first; Go again for the next"},
      {"an exact hit, a time that occurs once", "2010/04/02 15:30:25", 13, ""},
      {"before the first frame", "2010/04/02 15:00:00", 0,
       "This time is before the first frame's: shown is the first frame"},
      {"after every frame: the last", "2010/04/03 00:00:00", 59,
       "This time is after every frame's: shown is the last frame"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.description);
    Go(s.typed);
    EXPECT_EQ(ShownFrame(), s.frame);
    EXPECT_EQ(state.CurrentFrame, s.frame);
    EXPECT_EQ(form->controls().TrackBar1->value(), s.frame / 2);
    EXPECT_EQ(form->controls().Label3->text().toStdString(), TimeText(TestFrameHeader(ClockBack(60, 40, 20), s.frame, 1)));
    EXPECT_EQ(Status(), s.status);
    EXPECT_TRUE(d->isVisible());  // stays open for the next Go
  }
  // Every line the dialog says is whole: the dialog widens to the longest.
  Go("2010/04/02 15:30:42");
  QCoreApplication::processEvents();
  for (QLabel* label : {d->statusLabel, d->firstLabel, d->lastLabel}) {
    SCOPED_TRACE(label->text().toStdString());
    if (label->hasHeightForWidth()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    } else {
      EXPECT_GE(label->width(), label->sizeHint().width());
      EXPECT_GE(label->height(), label->sizeHint().height());
    }
  }
  // Return in the field is Go.
  TypeOver("2010/04/02 15:30:20");
  QTest::keyClick(d->timeField, Qt::Key_Return);
  EXPECT_EQ(ShownFrame(), 8);
  EXPECT_TRUE(d->isVisible());
  // The jump's own load: the frame texts and the slider as a GoTo jump leaves them.
  EXPECT_EQ(form->controls().Label2->text(), "2010/04/02");
  EXPECT_EQ(form->controls().Label3->text(), "15:30:20");
  EXPECT_TRUE(Errors().empty());
  d->closeButton->click();
  EXPECT_FALSE(d->isVisible());
}

TEST_F(GoToTimeTest, OffWhileNoRecordingIsLoaded) {
  emit form->controls().N3->menu()->aboutToShow();
  EXPECT_FALSE(form->controls().GoToTimeItem->isEnabled());
  form->timeJump().open();
  EXPECT_EQ(dialog(), nullptr);
  // A failed opening turns it off again.
  OpenRecordingFile(5);
  EXPECT_TRUE(form->controls().GoToTimeItem->isEnabled());
  prompts.files.push_back(dir.file("MISSING.DAT"));
  form->BitBtn1Click();
  EXPECT_NE(state.fileState, FileState::Loaded);
  EXPECT_FALSE(form->controls().GoToTimeItem->isEnabled());
  prompts.errors.clear();
}

TEST_F(GoToTimeTest, GoDuringPlaybackMovesPlaybackThere) {
  OpenRecordingFile(SmallRecordingSpec(40));
  WaitForScan(*form);
  duringDelay = [this](int n) {
    if (n == 3) {
      OpenFromMenu();
      Go("2010/04/02 15:30:42");
      EXPECT_EQ(ShownFrame(), 30);
    }
    if (n == 5) form->controls().BitBtn2->click();  // pause
  };
  form->BitBtn2Click();
  // Frames 1 and 2, then the jump to 30, and playback goes on from there.
  EXPECT_EQ(shownAtDelay, (std::vector<int>{0, 1, 2, 31, 32}));
  EXPECT_TRUE(dialog()->isVisible());
}

TEST_F(GoToTimeTest, AnotherRecordingStartsTheOccurrencesAgain) {
  OpenRecordingFile(ClockBack(60, 40, 20), "FIRST.DAT");
  WaitForScan(*form);
  OpenFromMenu();
  Go("2010/04/02 15:30:42");
  EXPECT_EQ(ShownFrame(), 30);
  OpenRecordingFile(ClockBack(60, 40, 20), "SECOND.DAT");
  WaitForScan(*form);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(dialog()->timeField->text(), "2010/04/02 15:30:12");  // the new frame 0's
  Go("2010/04/02 15:30:42");
  EXPECT_EQ(ShownFrame(), 30);
}

TEST_F(GoToTimeTest, BeforeTheScanHasFinishedItReadsHeadersItselfOffTheWindowsThread) {
  HoldTheScan();
  HoldTheLookup();
  OpenRecordingFile(SmallRecordingSpec(400));
  WaitForFirstStretch();  // then it holds
  const std::size_t scanned = form->scanResults().stamps().size();
  ASSERT_LT(scanned, 400u);
  GoToTimeDialog* d = OpenFromMenu();
  // The range is still being read.
  EXPECT_EQ(d->lastLabel->text(), "Last frame recorded: ----/--/-- --:--:--");
  Go("2010/04/02 15:35:12");  // frame 300
  // The Go returned with the read held: the window waits for nothing, with a busy cursor.
  ASSERT_TRUE(form->timeJump().waiting());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  EXPECT_EQ(ShownFrame(), 0);
  form->BitBtn5Click();
  EXPECT_EQ(ShownFrame(), 1);

  hold->lookup = false;
  WaitForAnswer();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ShownFrame(), 300);
  EXPECT_EQ(state.CurrentFrame, 300);
  EXPECT_EQ(d->lastLabel->text(), "Last frame recorded: 2010/04/02 15:36:51");
  // A binary search: a few headers, not every one the scan has not reached.
  EXPECT_LT(hold->reads.load(), 60);
  EXPECT_EQ(Status(), "Not every frame header has been read yet: the time may occur again later");
  EXPECT_EQ(form->scanResults().stamps().size(), scanned);
}

// Entries of a folder of /proc/self: the process's threads or its descriptors.
std::size_t CountOfSelf(const char* what) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string("/proc/self/") + what)) {
    (void)entry;
    ++n;
  }
  return n;
}

// Go pressed again and again while the lookup's read does not return: each press only
// replaces the request waiting behind it, so one thread and at most two descriptors
// are ever at work, and the latest time typed is the one answered.
TEST_F(GoToTimeTest, AHundredGosOnAHeldReadMakeOneLookupAndTheLatestTimeWins) {
  HoldTheScan();
  HoldTheLookup();
  OpenRecordingFile(SmallRecordingSpec(400));
  WaitForFirstStretch();
  OpenFromMenu();
  const std::size_t threads = CountOfSelf("task"), descriptors = CountOfSelf("fd");
  std::size_t mostThreads = 0, mostDescriptors = 0;
  for (int i = 0; i < 100; ++i) {
    // Frames 100 to 199, the last typed at frame 199 (one a second from 15:30:12).
    const int second = 12 + 100 + i;
    Go(QString("2010/04/02 15:%1:%2").arg(30 + second / 60, 2, 10, QChar('0')).arg(second % 60, 2, 10, QChar('0')));
    mostThreads = std::max(mostThreads, CountOfSelf("task"));
    mostDescriptors = std::max(mostDescriptors, CountOfSelf("fd"));
  }
  ASSERT_TRUE(form->timeJump().waiting());
  EXPECT_LE(mostThreads, threads + 1) << "one lookup thread";
#ifndef _WIN32
  // Under Windows the count read here is Wine's own descriptors for the program's files,
  // which it keeps and reuses as it likes, not the program's handles.
  EXPECT_LE(mostDescriptors, descriptors + 2) << "the read's descriptor and the waiting request's";
#else
  (void)mostDescriptors;
#endif
  hold->lookup = false;
  WaitForAnswer();
  EXPECT_EQ(ShownFrame(), 199);
  EXPECT_LT(hold->reads.load(), 100) << "the searches replaced never ran";
}

TEST_F(GoToTimeTest, WhereTheClockGoesBackPastTheScanEveryHeaderIsRead) {
  HoldTheScan();
  // Back 100 seconds right after the scan's first stretch of 64 blocks.
  OpenRecordingFile(ClockBack(400, 64, 100));
  WaitForFirstStretch();
  ASSERT_EQ(form->scanResults().stamps().size(), 64u);
  OpenFromMenu();
  Go("2010/04/02 15:30:42");  // frame 30, and frame 130 after the clock went back
  WaitForAnswer();
  EXPECT_EQ(ShownFrame(), 30);
  EXPECT_EQ(Status(), "This time occurs 2 times: shown is the first; Go again for the next");
  // Every header was read once: the next Go needs no more.
  HoldTheLookup();
  Go("2010/04/02 15:30:42");
  EXPECT_FALSE(form->timeJump().waiting());
  EXPECT_EQ(ShownFrame(), 130);
  EXPECT_EQ(hold->reads.load(), 0);
}

TEST_F(GoToTimeTest, ClosingTheDialogGivesUpAWaitingGo) {
  HoldTheScan();
  HoldTheLookup();
  OpenRecordingFile(SmallRecordingSpec(400));
  WaitForFirstStretch();
  OpenFromMenu();
  Go("2010/04/02 15:35:12");
  ASSERT_TRUE(form->timeJump().waiting());
  dialog()->closeButton->click();
  EXPECT_FALSE(form->timeJump().waiting());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  hold->lookup = false;
  // The let-go search has no way back to the window: nothing it finds is shown.
  QCoreApplication::processEvents();
  EXPECT_EQ(ShownFrame(), 0);
  Go("2010/04/02 15:30:22");
  WaitForAnswer();
  EXPECT_EQ(ShownFrame(), 10);
}

}  // namespace

namespace {

// What a user does to the field: keys in turn, or a paste.
struct FieldInput {
  enum Kind { Keys, Key, Paste } kind;
  QString text;
  int key = 0;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
FieldInput Keys(const QString& text) { return {FieldInput::Keys, text}; }
FieldInput Press(int key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return {FieldInput::Key, QString::number(times), key, modifiers};
}
FieldInput Paste(const QString& text) { return {FieldInput::Paste, text}; }

TEST_F(GoToTimeTest, WhatIsTypedIsWhatTheFieldShowsAndWhatGoSearches) {
  // Frame 0 at 15:30:12, one a second; frame 13 is 15:30:25.
  OpenRecordingFile(ClockBack(60, 40, 20));
  WaitForScan(*form);
  struct Case {
    const char* description;
    std::vector<FieldInput> inputs;  // on the fresh dialog, its text selected
    QString shown;
    int frame;  // -1: nothing is loaded
    QString status;
  } cases[] = {
      {"the text typed with its separators", {Keys("2010/04/02 15:30:25")}, "2010/04/02 15:30:25", 13, ""},
      {"the digits alone", {Keys("20100402153025")}, "2010/04/02 15:30:25", 13, ""},
      {"Ctrl+A, then digits",
       {Press(Qt::Key_A, 1, Qt::ControlModifier), Keys("20100402153025")},
       "2010/04/02 15:30:25",
       13,
       ""},
      {"pasted with separators", {Paste("2010/04/02 15:30:25")}, "2010/04/02 15:30:25", 13, ""},
      {"pasted as digits", {Paste("20100402153025")}, "2010/04/02 15:30:25", 13, ""},
      {"the seconds edited with the cursor",
       {Press(Qt::Key_End), Press(Qt::Key_Left, 2), Keys("25")},
       "2010/04/02 15:30:25",
       13,
       ""},
      {"Up on the seconds, 8 times", {Press(Qt::Key_End), Press(Qt::Key_Up, 8)}, "2010/04/02 15:30:25", 13, ""},
      {"Down on the minutes stops at 00",
       {Press(Qt::Key_End), Press(Qt::Key_Left, 3), Press(Qt::Key_Down, 40)},
       "2010/04/02 15:00:17",
       0,
       "This time is before the first frame's: shown is the first frame"},
      {"30 February is refused, never changed",
       {Keys("2024/02/30 00:00:00")},
       "2024/02/30 00:00:00",
       -1,
       "2024/02/30 is not a date: that month has 29 days"},
      {"29 February of a year that has none",
       {Keys("20230229120000")},
       "2023/02/29 12:00:00",
       -1,
       "2023/02/29 is not a date: that month has 28 days"},
      {"29 February 2100: a century that is no leap year",
       {Keys("2100/02/29 12:00:00")},
       "2100/02/29 12:00:00",
       -1,
       "2100/02/29 is not a date: that month has 28 days"},
      {"month 13",
       {Keys("2010/13/02 15:30:25")},
       "2010/13/02 15:30:25",
       -1,
       "2010/13/02 is not a date: there is no month 13"},
      {"hour 25", {Keys("2010/04/02 25:30:25")}, "2010/04/02 25:30:25", -1, "25:30:25 is not a time of day"},
      {"a year before the recorder's",
       {Keys("1999/04/02 15:30:25")},
       "1999/04/02 15:30:25",
       -1,
       "There is no year 1999 on the recorder: its years go from 2000 to 2255"},
      {"emptied",
       {Press(Qt::Key_Backspace)},
       "    /  /     :  :  ",
       -1,
       "Type the whole date and time as the frame shows it: 2010/04/02 15:30:12"},
      {"cut short",
       {Keys("2010/04/02 15")},
       "2010/04/02 15:  :  ",
       -1,
       "Type the whole date and time as the frame shows it: 2010/04/02 15:30:12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    form->jumpTo(5);
    GoToTimeDialog* d = OpenFromMenu();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->timeField->text(), "2010/04/02 15:30:17");
    d->timeField->setFocus();
    for (const FieldInput& input : c.inputs) {
      switch (input.kind) {
        case FieldInput::Keys: QTest::keyClicks(d->timeField, input.text); break;
        case FieldInput::Key:
          for (int i = 0; i < input.text.toInt(); ++i)
            QTest::keyClick(d->timeField, Qt::Key(input.key), input.modifiers);
          break;
        case FieldInput::Paste:
          QGuiApplication::clipboard()->setText(input.text);
          QTest::keyClick(d->timeField, Qt::Key_V, Qt::ControlModifier);
          break;
      }
    }
    EXPECT_EQ(QString::fromStdString(d->timeField->shownText()), c.shown);
    QTest::keyClick(d->timeField, Qt::Key_Return);
    WaitForAnswer();
    EXPECT_EQ(QString::fromStdString(d->timeField->shownText()), c.shown) << "Go changed the field";
    EXPECT_EQ(ShownFrame(), c.frame < 0 ? 5 : c.frame);
    EXPECT_EQ(Status(), c.status);
    d->closeButton->click();
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GoToTimeTest, ATimeInAGapSaysNoFrameWasRecordedThenAndWhenTheShownOneWas) {
  // An hour passes unrecorded between frame 29 (15:30:41) and frame 30 (16:30:42).
  RecordingSpec spec = SmallRecordingSpec(60);
  spec.clockShiftFrom = {{30, 3600}};
  OpenRecordingFile(spec);
  WaitForScan(*form);
  OpenFromMenu();
  struct Case {
    const char* description;
    QString typed;
    int frame;
    QString status;
  } cases[] = {
      {"in the gap", "2010/04/02 15:50:00", 30,
       "No frame was recorded at 15:50:00; shown is the next one, recorded at 16:30:42"},
      {"just after the last frame before it", "2010/04/02 15:30:42", 30,
       "No frame was recorded at 15:30:42; shown is the next one, recorded at 16:30:42"},
      {"a time recorded exactly says nothing", "2010/04/02 16:30:43", 31, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    Go(c.typed);
    WaitForAnswer();
    EXPECT_EQ(ShownFrame(), c.frame);
    EXPECT_EQ(Status(), c.status);
  }
}

}  // namespace
