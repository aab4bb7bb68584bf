#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>

#include "recording/file_handle.h"
#include "picture/jpeg_decoder.h"
#include "player/jump_text.h"
#include "player/frame_pacer.h"
#include "player/modal_hold.h"
#include "tests/window_fixture.h"

namespace {

class PlaybackTest : public WindowTest {
 protected:
  void Type(const QString& text) { form->controls().MaskEdit1->setText(text); }
  struct OtherBytesCase {
    const char* description;
    std::function<void(const std::string& path)> atSecondWait;
    FrameDamage damageAtTwo;
    std::uint64_t taken;
  };
  // Plays an 8-frame recording while `c` happens at the second wait: each picture shown
  // is the one the last load wrote out, and the decode-ahead's count is as expected.
  void CheckOtherBytesDecoded(const OtherBytesCase& c);
};

TEST_F(PlaybackTest, PlaysToTheEndAndSaysSoOnce) {
  OpenRecordingFile(5);
  form->BitBtn2Click();
  // The first wait comes before any frame, then one after each of frames 1 to 4.
  EXPECT_EQ(shownAtDelay, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  EXPECT_EQ(ShownFrame(), 4);
  EXPECT_EQ(form->controls().Label2->text(), "2010/04/02");
  EXPECT_EQ(form->controls().Label3->text(), "15:30:16");
  EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
  EXPECT_EQ(form->controls().BitBtn2->palette().color(QPalette::ButtonText), QColor(0, 0, 0x80));
  EXPECT_TRUE(form->controls().BitBtn1->isEnabled());
  EXPECT_FALSE(state.SliderSuppressed);

  // Again: it starts after the last frame shown and ends at once.
  delays.clear();
  shownAtDelay.clear();
  form->BitBtn2Click();
  EXPECT_EQ(delays, std::vector<int>{100});
  EXPECT_EQ(prompts.informations.size(), 2u);
  EXPECT_EQ(ShownFrame(), 4);
}

TEST_F(PlaybackTest, WhilePlayingTheButtonSaysPauseAndLoadFileIsOff) {
  OpenRecordingFile(3);
  duringDelay = [this](int n) {
    if (n != 2) return;
    EXPECT_EQ(form->controls().BitBtn2->text(), "Pause");
    EXPECT_EQ(form->controls().BitBtn2->palette().color(QPalette::ButtonText), QColor(0xFF, 0, 0));
    EXPECT_FALSE(form->controls().BitBtn1->isEnabled());
    EXPECT_TRUE(state.SliderSuppressed);
  };
  form->BitBtn2Click();
  EXPECT_EQ(delays.size(), 3u);
}

TEST_F(PlaybackTest, TheWaitFollowsTheSpeedSlider) {
  struct Case {
    const char* description;
    int position;
    int wait;
  } cases[] = {{"design position", 5, 152}, {"fastest", 20, 2}, {"slowest", 0, 202}, {"middle", 10, 102}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    form->controls().TrackBar2->setValue(c.position);
    EXPECT_EQ(state.PlaybackSpeed, 20 - c.position);
    OpenRecordingFile(3);
    delays.clear();
    form->BitBtn2Click();
    EXPECT_EQ(delays, (std::vector<int>{100, c.wait, c.wait}));
  }
}

TEST_F(PlaybackTest, SpeedChangedDuringPlaybackTakesEffectAtTheNextWait) {
  OpenRecordingFile(4);
  duringDelay = [this](int n) {
    if (n == 2) form->controls().TrackBar2->setValue(20);
  };
  form->BitBtn2Click();
  EXPECT_EQ(delays, (std::vector<int>{100, 152, 2, 2}));
}

TEST_F(PlaybackTest, PauseDuringAWaitStopsTheLoop) {
  OpenRecordingFile(10);
  duringDelay = [this](int n) {
    if (n == 3) form->BitBtn2Click();  // the Pause click, nested in the wait
  };
  form->BitBtn2Click();
  EXPECT_EQ(shownAtDelay, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ShownFrame(), 2);
  EXPECT_TRUE(prompts.informations.empty());
  EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
}

TEST_F(PlaybackTest, PauseInTheFirstWaitStillLoadsOneFrameWithTheSliderLive) {
  OpenRecordingFile(10);
  duringDelay = [this](int n) {
    if (n == 1) form->BitBtn2Click();
  };
  form->BitBtn2Click();
  EXPECT_EQ(shownAtDelay, (std::vector<int>{0, 1}));
  EXPECT_EQ(ShownFrame(), 1);
  EXPECT_EQ(state.CurrentFrame, 1);
}

TEST_F(PlaybackTest, PlayAgainInsideAWaitRunsANestedLoop) {
  OpenRecordingFile(6);
  int depth = 0;
  duringDelay = [&](int n) {
    if (n == 2 && depth == 0) {
      ++depth;
      form->BitBtn2Click();  // Pause, not yet seen by the loop
      form->BitBtn2Click();  // Play again: a second loop, nested, runs to the end
    }
  };
  form->BitBtn2Click();
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  EXPECT_EQ(ShownFrame(), 5);
  EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
}

TEST_F(PlaybackTest, StepOrJumpDuringPlaybackMovesTheLoopOn) {
  OpenRecordingFile(20);
  duringDelay = [this](int n) {
    if (n == 2) form->BitBtn5Click();  // step forward from 1 to 2
    if (n == 4) Type("0000010");       // jump to 10
    if (n == 6) form->BitBtn2Click();  // pause
  };
  form->BitBtn2Click();
  // Waits after frames 1, (step to 2) 3, (jump to 10) 11, 12.
  EXPECT_EQ(shownAtDelay, (std::vector<int>{0, 1, 3, 4, 11, 12}));
  EXPECT_EQ(state.CurrentFrame, 12);
}

TEST_F(PlaybackTest, StepsBackAndForward) {
  OpenRecordingFile(3);
  form->BitBtn4Click();  // at 0: nothing
  EXPECT_EQ(state.CurrentFrame, 0);
  EXPECT_EQ(ShownFrame(), 0);

  for (int i = 0; i < 5; ++i) form->BitBtn5Click();
  EXPECT_EQ(state.CurrentFrame, 5);
  EXPECT_EQ(ShownFrame(), 2);  // the last frame stays on screen past the end
  EXPECT_EQ(form->controls().Label2->text(), "2010/04/02");
  for (int i = 0; i < 3; ++i) form->BitBtn4Click();
  EXPECT_EQ(state.CurrentFrame, 2);
  EXPECT_EQ(ShownFrame(), 2);
  form->BitBtn4Click();
  EXPECT_EQ(ShownFrame(), 1);
  EXPECT_EQ(form->controls().TrackBar1->value(), 0);
  EXPECT_FALSE(state.SliderSuppressed);
  EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(PlaybackTest, JumpFieldCases) {
  OpenRecordingFile(10);
  Type("0000000");
  EXPECT_EQ(ShownFrame(), 0);
  Type("0000010");  // equal to FrameCount
  EXPECT_EQ(ShownFrame(), 0);
  Type("0000007");
  EXPECT_EQ(ShownFrame(), 7);
  EXPECT_EQ(state.CurrentFrame, 7);

  // Deleting a digit leaves a blank in its place: "00_0005" does not parse.
  Type("0000005");
  EXPECT_EQ(ShownFrame(), 5);
  form->BitBtn4Click();
  form->controls().MaskEdit1->setCursorPosition(2);
  form->controls().MaskEdit1->del();
  EXPECT_EQ(form->maskText(), "00 0005");
  EXPECT_EQ(ShownFrame(), 4);

  // Typing one digit over the field leaves trailing blanks: "3      " does not parse.
  Type("3");
  EXPECT_EQ(form->maskText(), "3      ");
  EXPECT_EQ(ShownFrame(), 4);

  // Leading blanks are skipped.
  Type("0000009");
  for (int i = 0; i < 6; ++i) {
    form->controls().MaskEdit1->setCursorPosition(i);
    form->controls().MaskEdit1->del();
  }
  EXPECT_EQ(form->maskText(), "      9");
  EXPECT_EQ(ShownFrame(), 9);
  EXPECT_TRUE(prompts.errors.empty());
}

TEST(JumpTextTest, ParsesDigitsAfterLeadingBlanksOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0000000", 0},          {"0000012", 12},           {"   1234", 1234},  {"1234   ", std::nullopt},
      {"12 34", std::nullopt}, {"       ", std::nullopt}, {"", std::nullopt}, {"9999999", 9999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseJumpText(c.text), c.value);
  }
}

TEST_F(PlaybackTest, JumpToAnOddFrameLoadsTheEvenOneBelowFirst) {
  OpenRecordingFile(10);
  form->BitBtn7Click();  // record, so every load leaves a block behind
  Type("0000007");
  form->BitBtn7Click();
  const auto recorded = ReadFileBytes(state.paths.RecordPath);
  ASSERT_EQ(recorded.size(), 2 * kFrameBlockSize);
  EXPECT_EQ(ParseFrameHeader(recorded.data()).frameNumber, 6);
  EXPECT_EQ(ParseFrameHeader(recorded.data() + kFrameBlockSize).frameNumber, 7);
  EXPECT_EQ(state.CurrentFrame, 7);
  EXPECT_EQ(ShownFrame(), 7);
}

TEST_F(PlaybackTest, PositionSliderSeeksAndItsReleaseReloads) {
  OpenRecordingFile(10);
  form->controls().TrackBar1->setValue(4);
  EXPECT_EQ(ShownFrame(), 8);
  EXPECT_EQ(state.CurrentFrame, 8);
  form->BitBtn7Click();
  emit form->controls().TrackBar1->sliderReleased();  // the end of a drag loads the frame under the thumb again
  form->BitBtn7Click();
  EXPECT_EQ(FileSize(state.paths.RecordPath), kFrameBlockSize);
  EXPECT_EQ(form->controls().TrackBar1->pageStep(), 2);
  EXPECT_EQ(form->controls().TrackBar1->singleStep(), 1);
}

TEST_F(PlaybackTest, WithNoRecordingEveryControlSaysPleaseLoad) {
  emit form->controls().TrackBar1->sliderReleased();
  form->controls().TrackBar1->setValue(3);
  Type("1");
  form->BitBtn2Click();
  form->BitBtn4Click();
  form->BitBtn5Click();
  EXPECT_EQ(prompts.errors, std::vector<std::string>(6, "Please Load file!"));
  EXPECT_TRUE(delays.empty());
}

TEST_F(PlaybackTest, ClosingDuringPlaybackStopsItAndClosesTheWindow) {
  OpenRecordingFile(50);
  form->show();
  duringDelay = [this](int n) {
    if (n == 3) form->close();
  };
  form->BitBtn2Click();
  EXPECT_EQ(delays.size(), 3u);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(prompts.informations.empty());
}

TEST_F(PlaybackTest, AReadFailureWithAFailedReopenStopsWithoutASecondMessage) {
  SKIP_ON_WINDOWS("no one may cut or delete a file the player holds");
  const std::string path = OpenRecordingFile(20);
  duringDelay = [&](int n) {
    // Another program empties and deletes the file: the next read fails, and so does the reopen.
    if (n == 3) {
      std::filesystem::resize_file(path, 0);
      std::filesystem::remove(path);
    }
  };
  form->BitBtn2Click();
  EXPECT_EQ(state.fileState, FileState::FileError);
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"file error!"});
  EXPECT_TRUE(prompts.informations.empty());
  EXPECT_TRUE(form->controls().BitBtn1->isEnabled());
  // Load File works again.
  OpenRecordingFile(3, "AGAIN.DAT");
  EXPECT_EQ(state.fileState, FileState::Loaded);
}

// Decoding ahead changes nothing anyone can see: a screenshot of the whole window taken
// at every frame of a recording, pictures that are cut short, damaged or not JPEG at all
// among them, is the same with it as without it.
TEST_F(PlaybackTest, DecodingAheadRendersEveryFrameAsWithoutIt) {
  RecordingSpec spec;
  spec.frames = 12;
  spec.damaged[3] = FrameDamage::CutShort;
  spec.damaged[5] = FrameDamage::NotJpeg;
  spec.damaged[6] = FrameDamage::MiddleDamaged;
  spec.damaged[8] = FrameDamage::WrongMagic;
  spec.damaged[9] = FrameDamage::LengthAboveBuffer;
  // Each run plays the recording in a window of its own, opened the same way.
  auto playInNewWindow = [&] {
    form.reset();
    state = PlayerState();
    SetUp();
    OpenRecordingFile(spec);
    // A new window's first rendering polishes its widgets and looks unlike the later ones.
    form->grab();
    form->BitBtn2Click();
  };
  std::vector<QImage> without, with;
  // Without: each wait drops the request, so every load decodes as before.
  duringDelay = [&](int) {
    form->decodeAhead().cancel();
    without.push_back(form->grab().toImage());
  };
  playInNewWindow();
  EXPECT_EQ(form->decodeAhead().taken(), 0u);

  // With: each wait lets the worker finish, so every load that can finds its picture decoded.
  duringDelay = [&](int) {
    form->decodeAhead().waitIdle();
    with.push_back(form->grab().toImage());
  };
  playInNewWindow();
  // Frames 1 to 11 but the three whose picture is not read or does not decode.
  EXPECT_EQ(form->decodeAhead().taken(), 8u);

  ASSERT_EQ(without.size(), 12u);
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t i = 0; i < with.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(with[i] == without[i]);
  }
  EXPECT_FALSE(with[1] == with[2]);  // the frames differ, so the comparison can fail
}

Picture DecodeFile(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  Picture p;
  if (!DecodeJpeg(bytes.data(), bytes.size(), p)) p.width = -1;
  return p;
}

// Whatever happens during a wait, each frame shows the picture of the bytes its load
// read (those tmp.jpg holds), and a picture decoded ahead is used only when they match.
void PlaybackTest::CheckOtherBytesDecoded(const OtherBytesCase& c) {
  SCOPED_TRACE(c.description);
  RecordingSpec spec;
  spec.frames = 8;
  if (c.damageAtTwo != FrameDamage::None) spec.damaged[2] = c.damageAtTwo;
  form.reset();
  state = PlayerState();
  delays.clear();
  shownAtDelay.clear();
  SetUp();
  const std::string path = OpenRecordingFile(spec);
  Picture expected = DecodeFile(state.paths.TempPicturePath);
  int checked = 0;
  duringDelay = [&](int n) {
    // The last load drew what tmp.jpg holds, or kept the picture before when that does not decode.
    const Picture fromFile = DecodeFile(state.paths.TempPicturePath);
    if (fromFile.width > 0) expected = fromFile;
    EXPECT_TRUE(form->controls().Image1->picture().pixels == expected.pixels) << "at wait " << n;
    ++checked;
    form->decodeAhead().waitIdle();
    if (n == 2 && c.atSecondWait) c.atSecondWait(path);
  };
  form->BitBtn2Click();
  EXPECT_GE(checked, 4);
  EXPECT_EQ(form->decodeAhead().taken(), c.taken);
  const Picture last = DecodeFile(state.paths.TempPicturePath);
  EXPECT_TRUE(form->controls().Image1->picture().pixels == last.pixels);
}

TEST_F(PlaybackTest, ALoadThatReadsOtherBytesDecodesThemAsUsual) {
  const OtherBytesCase cases[] = {
      {"nothing happens", nullptr, FrameDamage::None, 7},
      {"a jump to frame 5", [this](const std::string&) { Type("0000005"); }, FrameDamage::None, 2},
      // The step itself loads frame 2, decoded ahead; from there the slider is live
      // and each even frame loads twice, the first time from the picture decoded ahead.
      {"a step forward", [this](const std::string&) { form->BitBtn5Click(); }, FrameDamage::None, 6},
      {"the next picture does not decode", nullptr, FrameDamage::NotJpeg, 6},
  };
  for (const auto& c : cases) CheckOtherBytesDecoded(c);
}

TEST_F(PlaybackTest, ABlockRewrittenWhilePlayingDecodesAsUsual) {
  SKIP_ON_WINDOWS("no one may write into a file the player holds");
  CheckOtherBytesDecoded(
      {"the next block rewritten with another picture",
       [](const std::string& path) {
         const auto other = EncodeTestPicture(40, 640, 480, 85, 12);
         FileHandle file(OpenDescriptor(path, OpenMode::WriteNoFollow));
         FrameHeader header = TestFrameHeader(RecordingSpec{}, 2, static_cast<std::uint32_t>(other.size()));
         const FrameBlock block = MakeFrameBlock(header, other);
         ASSERT_TRUE(file.writeAt(FrameBlockOffset(2), block.data(), block.size()));
       },
       FrameDamage::None, 6});
}

TEST(PrecisePacerTest, OtherHandlersRunDuringTheWaitAndItIsDueOnceAfterIt) {
  PrecisePacer pacer;
  int ran = 0, due = 0, ranAtDue = -1;
  QTimer::singleShot(0, [&] { ++ran; });
  pacer.wait(30, [&] {
    ranAtDue = ran;
    ++due;
  });
  EXPECT_EQ(due, 0) << "never due inside the call that asks for the wait";
  ASSERT_TRUE(RunEventsUntil([&] { return due > 0; }));
  EXPECT_EQ(ranAtDue, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(due, 1);
}

TEST(PrecisePacerTest, ACancelledOrReplacedWaitIsNeverDue) {
  PrecisePacer pacer;
  std::vector<int> due;
  pacer.wait(5, [&] { due.push_back(1); });
  pacer.wait(5, [&] { due.push_back(2); });
  ASSERT_TRUE(RunEventsUntil([&] { return !due.empty(); }));
  pacer.wait(5, [&] { due.push_back(3); });
  pacer.cancel();
  bool later = false;
  QTimer::singleShot(20, [&] { later = true; });
  ASSERT_TRUE(RunEventsUntil([&] { return later; }));
  EXPECT_EQ(due, std::vector<int>{2});
}

TEST(PrecisePacerTest, NeverEndsEarly) {
  PrecisePacer pacer;
  for (const int ms : {2, 3, 7}) {
    SCOPED_TRACE(ms);
    bool due = false;
    const auto t0 = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    pacer.wait(ms, [&] {
      waited = std::chrono::steady_clock::now() - t0;
      due = true;
    });
    ASSERT_TRUE(RunEventsUntil([&] { return due; }));
    EXPECT_GE(waited, std::chrono::milliseconds(ms));
  }
}

TEST(PrecisePacerTest, TheThreadsTimerSlackIsFineDuringAWaitAndGivenBackAfterIt) {
  SKIP_ON_WINDOWS("timer slack is Linux's; Windows' timer resolution is the precise wait's own");
  const long slackBefore = ThreadTimerSlack();
  PrecisePacer pacer;
  for (const int ms : {2, 3, 7}) {
    SCOPED_TRACE(ms);
    long slackDuring = -1;
    QTimer::singleShot(0, [&] { slackDuring = ThreadTimerSlack(); });
    bool due = false;
    pacer.wait(ms, [&] { due = true; });
    ASSERT_TRUE(RunEventsUntil([&] { return due; }));
    EXPECT_EQ(slackDuring, 1);
    EXPECT_EQ(ThreadTimerSlack(), slackBefore) << "no wait asked for after the last";
  }
}

// A box the user has to answer holds playback: a wait that ends while it is up is due
// only once it closes.
TEST(PrecisePacerTest, AWaitThatEndsWhileABoxIsUpIsDueWhenTheBoxCloses) {
  PrecisePacer pacer;
  int due = 0, dueWhileUp = -1;
  ModalHold::instance().enter();
  pacer.wait(2, [&] { ++due; });
  // Timers fire in the order of their ends: the wait's first, then this one.
  QTimer::singleShot(10, [&] {
    dueWhileUp = due;
    ModalHold::instance().leave();
  });
  ASSERT_TRUE(RunEventsUntil([&] { return due > 0; }));
  EXPECT_EQ(dueWhileUp, 0);
  EXPECT_EQ(due, 1);
}

}  // namespace
