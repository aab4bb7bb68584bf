/*
 * Loads frames and opens recordings against a fake view and queued dialog answers, with real files
 * in a temporary folder. A test usually writes a recording, opens it through the dialog path, then
 * calls LoadFrame and compares the result, the texts and picture in the view, and the fields of
 * the shared PlayerState. Damage, truncation, a full disk and pipes are set up in the files
 * themselves, so the real reading and writing code meets them. Opening already shows frame 0, and
 * that is the starting point most later checks compare with.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fake_frame_view.h"
#include "recording/frame_loader.h"
#include "recording/open_recording.h"
#include "tools/recording_writer.h"
#include "tests/test_support.h"
#include "texts/text_table.h"

namespace {

// Taken from the text table instead of spelled out, so that a change of wording there doesn't
// break the tests.
const std::string kFileError = MainTexts().fileError.shown();

// Gives each test its own folder, state and view. Members are destroyed in reverse order, so the
// state goes before the folder its files are in.
class FrameLoaderTest : public ::testing::Test {
 protected:
  TempDir dir;
  PlayerState state;
  FakeFrameView view;
  QueuedPrompts prompts;
  // Built from dir, so it has to stay declared after it.
  std::string recording = dir.file("VIDEO01.DAT");

  void SetUp() override {
    state.paths = PathsFromStartDir(dir.path());
    std::filesystem::create_directory(state.paths.CaptureDir);
  }

  // Writes the recording, queues its path as the dialog's answer and opens it, leaving frame 0
  // shown. It can be called again to replace the recording. A failed ASSERT here returns only from
  // this helper; the calling test runs on.
  void Open(const RecordingSpec& spec) {
    ASSERT_TRUE(WriteRecording(recording, spec));
    prompts.files.push_back(recording);
    ASSERT_EQ(OpenRecording(state, view, prompts), OpenOutcome::Opened);
    ASSERT_EQ(state.fileState, FileState::Loaded);
  }

  void Open(int frames) {
    RecordingSpec spec;
    spec.frames = frames;
    Open(spec);
  }

  // The slider's change handler as the window wires it, live unless suppressed.
  void WireSliderHandler(std::vector<std::uint32_t>& loads) {
    // One slider step stands for two frames, so position 3 gives frame 6 and an odd frame is never
    // loaded from here. CurrentFrame is set before the nested load. The lambda keeps a reference
    // to loads, so that vector must outlive any slider move.
    view.onSliderChange = [this, &loads](int position) {
      if (state.fileState != FileState::Loaded || state.SliderSuppressed) return;
      state.CurrentFrame = position * 2;
      loads.push_back(static_cast<std::uint32_t>(state.CurrentFrame));
      LoadFrame(state, view, static_cast<std::uint32_t>(state.CurrentFrame));
    };
  }

  // Reads the recording from disk at each call, so it gives the expected bytes only while the file
  // still has that frame whole.
  std::vector<std::uint8_t> PictureOf(int frame) { return PictureBytes(ReadFileBytes(recording), frame); }
};

TEST_F(FrameLoaderTest, ShowsAGoodFrameWithItsTextsPictureAndTempFile) {
  Open(10);
  EXPECT_EQ(LoadFrame(state, view, 7), LoadResult::Shown);
  EXPECT_EQ(view.frameNumberText, "7");
  EXPECT_EQ(view.dateText, "2010/04/02");
  EXPECT_EQ(view.timeText, "15:30:19");
  // The base name is the frame's date and time without separators: 2010/04/02 15:30:19 becomes
  // 100402_153019_. Test frames are a second apart starting at :12, so frame 7 is at :19.
  EXPECT_EQ(state.CaptureBaseName, "100402_153019_");
  EXPECT_EQ(state.LastShownFrame, 7);
  // Whole-number half of the frame: 7 / 2 = 3. Frame 6 below lands on 3 as well.
  EXPECT_EQ(view.sliderPosition, 3);
  EXPECT_EQ(view.sliderSelectionEnd, 3);
  EXPECT_EQ(view.shownPicture.width, 640);
  EXPECT_EQ(view.shownPicture.height, 480);
  EXPECT_EQ(ReadFileBytes(state.paths.TempPicturePath), PictureOf(7));

  EXPECT_EQ(LoadFrame(state, view, 6), LoadResult::Shown);
  EXPECT_EQ(view.sliderPosition, 3);
  // The temporary file is rewritten in place and cut to the new length.
  EXPECT_EQ(ReadFileBytes(state.paths.TempPicturePath), PictureOf(6));
}

TEST_F(FrameLoaderTest, IndexAtFrameCountIsPastEndAndMovesNothing) {
  Open(10);
  // Set by hand to a place that neither frame 0 nor a load past the end would leave it at, so any
  // move would show.
  view.sliderPosition = 1;
  EXPECT_EQ(LoadFrame(state, view, 10), LoadResult::PastEnd);
  // The largest index would be -1 if it were taken as signed and could then slip under the frame
  // count; it has to count as past the end.
  EXPECT_EQ(LoadFrame(state, view, 0xFFFFFFFFu), LoadResult::PastEnd);
  EXPECT_EQ(view.sliderPosition, 1);
  EXPECT_EQ(LoadFrame(state, view, 9), LoadResult::Shown);
  EXPECT_EQ(view.frameNumberText, "9");
}

// No recording was opened, so the load fails quietly: placeholders stay, nothing is drawn, and no
// message appears.
TEST_F(FrameLoaderTest, NothingLoadedIsReadFailedAndChangesNothing) {
  EXPECT_EQ(LoadFrame(state, view, 0), LoadResult::ReadFailed);
  EXPECT_EQ(view.dateText, "----/--/--");
  EXPECT_EQ(view.frameNumberText, "-------");
  EXPECT_EQ(view.drawCalls, 0);
  EXPECT_TRUE(view.errorBoxes.empty());
}

TEST_F(FrameLoaderTest, WhileCaptureBusyEveryLoadIsShownAndDoesNothing) {
  Open(10);
  const int draws = view.drawCalls;
  state.CaptureBusy = true;
  EXPECT_EQ(LoadFrame(state, view, 5), LoadResult::Shown);
  // Frame 50 of 10 still gives Shown and not PastEnd, so the busy check has to come before the
  // range check.
  EXPECT_EQ(LoadFrame(state, view, 50), LoadResult::Shown);
  EXPECT_EQ(view.frameNumberText, "0");
  EXPECT_EQ(view.sliderPosition, 0);
  EXPECT_EQ(state.LastShownFrame, 0);
  EXPECT_EQ(view.drawCalls, draws);
}

// Each damaged frame sits between good ones; after a good frame 0 it is loaded.
struct DamageCase {
  const char* description;
  FrameDamage damage;
  LoadResult result;
  bool newTexts;        // frame number, date and time of the damaged frame shown
  bool pictureDrawn;    // the picture area shows the damaged frame's picture
  bool lastShownMoves;  // LastShownFrame becomes the index
};

// The rows differ in how far a load gets. Bad magic or a length above the buffer stops it before
// anything of the frame is taken over. Bytes that are no JPEG stop it only at decoding, so the
// texts and LastShownFrame have already moved while the old picture stays. A JPEG that is cut or
// damaged inside still decodes to something and is drawn.
const DamageCase kDamageCases[] = {
    {"magic bytes swapped", FrameDamage::WrongMagic, LoadResult::BadFrame, false, false, false},
    {"JPEG length above the buffer", FrameDamage::LengthAboveBuffer, LoadResult::BadFrame, false, false, false},
    {"JPEG length running past its block into the next", FrameDamage::LengthPastBlock, LoadResult::Shown, true, true,
     true},
    {"picture bytes that are not a JPEG", FrameDamage::NotJpeg, LoadResult::BadFrame, true, false, true},
    {"picture cut short", FrameDamage::CutShort, LoadResult::Shown, true, true, true},
    {"picture damaged in its middle", FrameDamage::MiddleDamaged, LoadResult::Shown, true, true, true},
};

TEST_F(FrameLoaderTest, DamagedFramesGiveTheirResultAndScreen) {
  for (const auto& c : kDamageCases) {
    SCOPED_TRACE(c.description);
    RecordingSpec spec;
    spec.frames = 3;
    spec.damaged[1] = c.damage;
    {
      // The last case's state goes before the recording is written again: Windows lets
      // no one rewrite a file it holds.
      PlayerState fresh;
      // The paths are carried over first, because the swap hands the old state, paths included, to
      // the object that dies at the end of this block.
      fresh.paths = state.paths;
      std::swap(state, fresh);
    }
    view = FakeFrameView();
    Open(spec);
    // These are taken after Open, so they describe frame 0, and the damaged frame is judged by
    // what changes from here.
    const std::string baseName = state.CaptureBaseName;
    const auto frame0Pixels = view.shownPicture.pixels;
    const int draws = view.drawCalls;

    EXPECT_EQ(LoadFrame(state, view, 1), c.result);
    EXPECT_EQ(view.sliderPosition, 0);
    if (c.newTexts) {
      EXPECT_EQ(view.frameNumberText, "1");
      EXPECT_EQ(view.dateText, "2010/04/02");
      EXPECT_EQ(view.timeText, "15:30:13");
      EXPECT_EQ(state.CaptureBaseName, "100402_153013_");
    } else {
      // A header refused early leaves the number of frame 0 standing, but the date and time have
      // already been blanked.
      EXPECT_EQ(view.frameNumberText, "0");
      EXPECT_EQ(view.dateText, "----/--/--");
      EXPECT_EQ(view.timeText, "--:--:--");
      EXPECT_EQ(state.CaptureBaseName, baseName);
      EXPECT_EQ(view.drawCalls, draws);
    }
    // Equal pixels mean that the old picture is still there, so the comparison must be true
    // exactly when no new picture is expected.
    EXPECT_EQ(view.shownPicture.pixels == frame0Pixels, !c.pictureDrawn);
    EXPECT_EQ(state.LastShownFrame, c.lastShownMoves ? 1 : 0);
    EXPECT_EQ(view.sliderSelectionEnd, 0);
    EXPECT_TRUE(view.errorBoxes.empty());
    EXPECT_EQ(state.fileState, FileState::Loaded);
    // A bad frame must not spoil what follows: the good frame after it loads normally.
    EXPECT_EQ(LoadFrame(state, view, 2), LoadResult::Shown);
  }
}

TEST_F(FrameLoaderTest, SliderMoveRunsTheChangeHandlerNestedBeforeTheLoad) {
  Open(10);
  std::vector<std::uint32_t> nested;
  WireSliderHandler(nested);
  EXPECT_EQ(LoadFrame(state, view, 7), LoadResult::Shown);
  // The load of 7 moves the slider from 0 to 3, which calls the handler, which loads 3 * 2 = 6.
  // That inner load asks for position 3 again, which is no change, so the nesting ends after one
  // level.
  EXPECT_EQ(nested, std::vector<std::uint32_t>{6});
  EXPECT_EQ(state.CurrentFrame, 6);
  // The outer frame is what the screen shows last.
  EXPECT_EQ(view.frameNumberText, "7");
  // LastShownFrame follows the outer load, while CurrentFrame was set only by the handler and
  // stays at 6. The two may differ by one after a load of an odd frame.
  EXPECT_EQ(state.LastShownFrame, 7);

  // Same slider position: no change event.
  EXPECT_EQ(LoadFrame(state, view, 6), LoadResult::Shown);
  EXPECT_EQ(nested.size(), 1u);

  // The slider still moves, from 3 to 4, but the handler returns before it records or loads
  // anything.
  state.SliderSuppressed = true;
  EXPECT_EQ(LoadFrame(state, view, 9), LoadResult::Shown);
  EXPECT_EQ(nested.size(), 1u);
  EXPECT_EQ(view.sliderPosition, 4);
}

TEST_F(FrameLoaderTest, RecordingAppendsWholeBlocksOfGoodFramesOnly) {
  RecordingSpec spec;
  spec.frames = 5;
  spec.damaged[1] = FrameDamage::WrongMagic;
  spec.damaged[3] = FrameDamage::LengthAboveBuffer;
  Open(spec);
  ASSERT_TRUE(state.record.start(state.paths.RecordPath));
  // Starting the record file and switching recording on are separate steps here; the test does
  // both by hand before it loads frames.
  state.RecordingOn = true;
  // Results are ignored on purpose, since frames 1 and 3 are damaged and must simply add nothing
  // to the record.
  for (std::uint32_t i : {0u, 1u, 2u, 3u, 4u}) LoadFrame(state, view, i);
  EndRecording(state, view);

  const auto recorded = ReadFileBytes(state.paths.RecordPath);
  ASSERT_EQ(recorded.size(), 3 * kFrameBlockSize);
  const auto source = ReadFileBytes(recording);
  const std::uint32_t kept[] = {0, 2, 4};
  // Block b of the record must match source frame kept[b], so block 1 is compared with frame 2.
  // Only the header and the JPEG bytes are compared, not the remainder of the block.
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    const std::size_t from = FrameBlockOffset(kept[b]);
    const FrameHeader h = ParseFrameHeader(&source[from]);
    EXPECT_TRUE(std::equal(source.begin() + static_cast<long>(from),
                           source.begin() + static_cast<long>(from + kFrameHeaderSize + h.jpegLength),
                           recorded.begin() + static_cast<long>(b * kFrameBlockSize)));
  }

  // The record file opens as a recording of 3 frames.
  FakeFrameView second;
  PlayerState other;
  other.paths = state.paths;
  QueuedPrompts answer;
  answer.files.push_back(state.paths.RecordPath);
  OpenRecording(other, second, answer);
  EXPECT_EQ(other.FrameCount(), 3u);
  EXPECT_EQ(second.totalText, "3");
  EXPECT_EQ(LoadFrame(other, second, 2), LoadResult::Shown);
  // The third block shows number 4, not 2: the number comes from the frame's own header, which is
  // copied unchanged, and not from its place in the record.
  EXPECT_EQ(second.frameNumberText, "4");
}

TEST_F(FrameLoaderTest, ThreeRecordedFramesAddExactlyThreeBlocks) {
  Open(10);
  ASSERT_TRUE(state.record.start(state.paths.RecordPath));
  state.RecordingOn = true;
  LoadFrame(state, view, 4);
  LoadFrame(state, view, 5);
  LoadFrame(state, view, 5);
  // Three blocks of 65536 bytes. Frame 5 was loaded twice and is recorded twice, so repeats are
  // not filtered out. The size is right while the record is still open.
  EXPECT_EQ(FileSize(state.paths.RecordPath), 196608u);
}

TEST_F(FrameLoaderTest, ReadFailureWithAGoodReopenKeepsTheRecordingLoaded) {
  SKIP_ON_WINDOWS("no one may cut a file the player holds");
  Open(10);
  // Leaves frames 0 to 3 whole. The frame count was taken at opening, so 6 is still in range and
  // fails at the read, not as past the end. The file can be opened again, so the recording stays
  // loaded.
  std::filesystem::resize_file(recording, 4 * kFrameBlockSize + 100);
  EXPECT_EQ(LoadFrame(state, view, 6), LoadResult::ReadFailed);
  EXPECT_EQ(view.dateText, "----/--/--");
  EXPECT_EQ(view.timeText, "--:--:--");
  // The slider moves before the read is tried, so it stands at 6 / 2 = 3 even though the load
  // failed.
  EXPECT_EQ(view.sliderPosition, 3);
  EXPECT_EQ(state.fileState, FileState::Loaded);
  EXPECT_TRUE(view.errorBoxes.empty());
  EXPECT_EQ(LoadFrame(state, view, 3), LoadResult::Shown);
}

TEST_F(FrameLoaderTest, PictureReadFailureShowsTheNewFrameNumberButPlaceholders) {
  SKIP_ON_WINDOWS("no one may cut a file the player holds");
  Open(10);
  // Cuts inside frame 4, after its header but before the end of its picture. The header is
  // therefore read and sets the number and the base name (:12 plus 4 seconds is :16), and the load
  // fails only afterwards, with LastShownFrame still at 0.
  std::filesystem::resize_file(recording, 4 * kFrameBlockSize + 1000);
  EXPECT_EQ(LoadFrame(state, view, 4), LoadResult::ReadFailed);
  EXPECT_EQ(view.frameNumberText, "4");
  EXPECT_EQ(view.dateText, "----/--/--");
  EXPECT_EQ(state.CaptureBaseName, "100402_153016_");
  EXPECT_EQ(state.LastShownFrame, 0);
}

TEST_F(FrameLoaderTest, ReadFailureWithAFailedReopenIsFileErrorWithOneMessage) {
  SKIP_ON_WINDOWS("no one may cut or delete a file the player holds");
  Open(10);
  // Both steps are needed. An open descriptor can still read a deleted file on POSIX systems, so
  // the content is cut away to make the read fail, and the name is removed to make the reopening
  // fail.
  std::filesystem::resize_file(recording, 0);
  ASSERT_TRUE(std::filesystem::remove(recording));
  EXPECT_EQ(LoadFrame(state, view, 2), LoadResult::ReadFailed);
  EXPECT_EQ(state.fileState, FileState::FileError);
  EXPECT_EQ(view.errorBoxes, std::vector<std::string>{kFileError});
  EXPECT_FALSE(state.recording.isOpen());
  // Once in FileError, further loads fail without another message; the count of boxes stays at 1.
  EXPECT_EQ(LoadFrame(state, view, 3), LoadResult::ReadFailed);
  EXPECT_EQ(view.errorBoxes.size(), 1u);
}

TEST_F(FrameLoaderTest, FailedTempWriteStillDrawsThisFramesPicture) {
  Open(10);
  std::filesystem::remove(state.paths.TempPicturePath);
  std::filesystem::create_directory(state.paths.TempPicturePath);  // a folder where the file should be
  const auto before = view.shownPicture.pixels;
  EXPECT_EQ(LoadFrame(state, view, 5), LoadResult::Shown);
  EXPECT_NE(view.shownPicture.pixels, before);
  // The expected picture is decoded straight from the recording, which shows that drawing doesn't
  // depend on reading the temporary file back.
  Picture expected;
  const auto picture = PictureOf(5);
  ASSERT_TRUE(DecodeJpeg(picture.data(), picture.size(), expected));
  EXPECT_EQ(view.shownPicture.pixels, expected.pixels);
}

TEST_F(FrameLoaderTest, FailedAppendEndsTheRecordingOnAWholeBlock) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  Open(10);
  ASSERT_TRUE(state.record.start(state.paths.RecordPath));
  state.RecordingOn = true;
  view.recordIndicator = true;
  LoadFrame(state, view, 1);

  // Kept in variables and checked after the block, so that the test's own reporting doesn't run
  // under the size limit.
  LoadResult second;
  LoadResult third;
  {
    // A file-size limit between two block boundaries, as a full card would give.
    FileSizeLimit fullCard(kFrameBlockSize + kFrameBlockSize / 2);
    second = LoadFrame(state, view, 2);
    third = LoadFrame(state, view, 3);
  }

  // A failed append doesn't spoil the load: the frame is still shown. It only switches recording
  // off, which is why the load of frame 3 adds no second message.
  EXPECT_EQ(second, LoadResult::Shown);
  EXPECT_EQ(third, LoadResult::Shown);
  EXPECT_FALSE(state.RecordingOn);
  EXPECT_FALSE(view.recordIndicator);
  EXPECT_EQ(view.errorBoxes, std::vector<std::string>{MainTexts().cannotWriteRecord.shown()});
  // Only frame 1 remains; whatever part of the second block reached the file has been cut off
  // again.
  EXPECT_EQ(FileSize(state.paths.RecordPath), kFrameBlockSize);
}

// Opening a recording, through the dialog.

TEST_F(FrameLoaderTest, OpeningSetsCountsSliderAndShowsFrameZero) {
  RecordingSpec spec;
  spec.frames = 10;
  Open(spec);
  EXPECT_EQ(state.indexPath, dir.file("INDEX.CFG"));
  EXPECT_EQ(view.totalText, "10");
  EXPECT_EQ(view.lastFrameText, "9");
  // Half the frame count, 10 / 2 = 5. Position 5 stands for frame 10, one past the last frame.
  EXPECT_EQ(view.sliderMaximum, 5);
  EXPECT_EQ(view.frameNumberText, "0");
  EXPECT_EQ(view.dateText, "2010/04/02");
  EXPECT_EQ(state.indexTable[kIndexFrameCountWord], 10);
}

TEST_F(FrameLoaderTest, OpeningVariants) {
  // Without an index the frame count still comes from the file's size, but the last frame number
  // is unknown. A file of 65535 bytes is one short of a block: it opens with 0 frames, last frame
  // -1 and no frame shown. The 100 bytes after two whole blocks are not counted.
  struct Case {
    const char* description;
    int frames;
    std::size_t partial;
    bool index;
    const char* total;
    const char* lastFrame;
    const char* frameNumber;
  } cases[] = {
      {"missing INDEX.CFG", 3, 0, false, "3", "----", "0"},
      {"shorter than one block", 0, 65535, true, "0", "-1", "-------"},
      {"partial block after two", 2, 100, true, "2", "1", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // A folder for each case, so the one without an INDEX.CFG can't pick up a file from another
    // case.
    TempDir d;
    RecordingSpec spec;
    spec.frames = c.frames;
    spec.partialBytes = c.partial;
    spec.writeIndex = c.index;
    const std::string path = d.file("REC.DAT");
    ASSERT_TRUE(WriteRecording(path, spec));
    PlayerState s;
    s.paths = state.paths;
    FakeFrameView v;
    QueuedPrompts p;
    p.files.push_back(path);
    EXPECT_EQ(OpenRecording(s, v, p), OpenOutcome::Opened);
    EXPECT_EQ(s.fileState, FileState::Loaded);
    EXPECT_EQ(v.totalText, c.total);
    EXPECT_EQ(v.lastFrameText, c.lastFrame);
    EXPECT_EQ(v.frameNumberText, c.frameNumber);
  }
}

TEST_F(FrameLoaderTest, APipeChosenAsRecordingOrIndexDoesNotHang) {
  SKIP_ON_WINDOWS("no FIFOs");
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
  // here, so a plain blocking open of either name would hang the test.
  ASSERT_TRUE(MakeFifo(dir.file("PIPE.DAT")));
  ASSERT_TRUE(MakeFifo(dir.file("INDEX.CFG")));
  prompts.files.push_back(dir.file("PIPE.DAT"));
  OpenRecording(state, view, prompts);
  EXPECT_EQ(state.fileState, FileState::Loaded);
  EXPECT_EQ(view.totalText, "0");
  // The pipe counts as a loaded recording with no frames, so frame 0 is past the end and not a
  // failed read.
  EXPECT_EQ(LoadFrame(state, view, 0), LoadResult::PastEnd);
}

TEST_F(FrameLoaderTest, CancellingKeepsTheRecordingButReleasesItsIndex) {
  Open(4);
  ASSERT_TRUE(state.index.isOpen());
  prompts.files.push_back("");
  EXPECT_EQ(OpenRecording(state, view, prompts), OpenOutcome::Cancelled);
  // The index handle is closed even though no new recording is chosen, while the recording's own
  // handle stays open for the load below.
  EXPECT_FALSE(state.index.isOpen());
  EXPECT_EQ(state.fileState, FileState::Loaded);
  EXPECT_EQ(LoadFrame(state, view, 3), LoadResult::Shown);
}

TEST_F(FrameLoaderTest, AFileThatCannotBeOpenedIsFileErrorOnce) {
  Open(4);
  prompts.files.push_back(dir.file("missing.dat"));
  EXPECT_EQ(OpenRecording(state, view, prompts), OpenOutcome::Failed);
  EXPECT_EQ(state.fileState, FileState::FileError);
  EXPECT_EQ(view.errorBoxes, std::vector<std::string>{kFileError});
  // The total of the earlier recording stays on screen, yet its frames can no longer be loaded: a
  // failed opening gives up the old recording too.
  EXPECT_EQ(view.totalText, "4");
  EXPECT_EQ(LoadFrame(state, view, 1), LoadResult::ReadFailed);
}

TEST_F(FrameLoaderTest, SmallerMaximumPullsTheSliderAndLoadsWithTheOldState) {
  Open(20);
  std::vector<std::uint32_t> nested;
  WireSliderHandler(nested);
  // Suppressed so that moving the slider to 19 / 2 = 9 leaves no entry in nested; the list below
  // then holds only what the opening causes.
  state.SliderSuppressed = true;
  LoadFrame(state, view, 19);
  state.SliderSuppressed = false;
  ASSERT_EQ(view.sliderPosition, 9);

  // In a folder of its own: the INDEX.CFG beside the open recording is held.
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("short")));
  const std::string second = dir.file("short/SHORT.DAT");
  RecordingSpec spec;
  spec.frames = 6;
  ASSERT_TRUE(WriteRecording(second, spec));
  prompts.files.push_back(second);
  OpenRecording(state, view, prompts);
  // Maximum 3 pulls the position to 3 (frame 6 of a 6-frame recording: past its end),
  // then the load of frame 0 moves it to 0 and loads frame 0 once more, nested.
  EXPECT_EQ(nested, (std::vector<std::uint32_t>{6, 0}));
  EXPECT_EQ(view.frameNumberText, "0");
  // Set by the handler's second run, at position 0.
  EXPECT_EQ(state.CurrentFrame, 0);
}

TEST_F(FrameLoaderTest, OpeningWhileRecordingEndsTheRecordFirst) {
  Open(4);
  ASSERT_TRUE(state.record.start(state.paths.RecordPath));
  state.RecordingOn = true;
  view.recordIndicator = true;
  LoadFrame(state, view, 1);
  prompts.files.push_back(recording);
  OpenRecording(state, view, prompts);
  EXPECT_FALSE(state.RecordingOn);
  EXPECT_FALSE(view.recordIndicator);
  // Only frame 1 was recorded. Opening shows frame 0 as well, and had the record still been on at
  // that point there would be two blocks.
  EXPECT_EQ(FileSize(state.paths.RecordPath), kFrameBlockSize);
}

}  // namespace
