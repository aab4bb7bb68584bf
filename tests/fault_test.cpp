// What the user sees when files change or fail underneath the player while it works.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "recording/frame_loader.h"
#include "tests/player_window.h"
#include "tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

using FaultTest = WindowTest;

TEST_F(FaultTest, RecordingCutShortWhilePlayingGoesOnWithWhatIsThere) {
  SKIP_ON_WINDOWS("no one may cut a file the player holds; see TheRecordingPlayingCannotBeCutOrRemoved");
  const std::string path = OpenRecordingFile(10);
  duringDelay = [&](int n) {
    if (n == 3) fs::resize_file(path, 5 * kFrameBlockSize + 100);  // another program cuts it
  };
  form->BitBtn2Click();
  // Frames 5 to 9 fail to read; each failure reopens the file, and the loop plays on
  // to the end it knows.
  EXPECT_EQ(shownAtDelay, (std::vector<int>{0, 1, 2, 3, 4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(state.fileState, FileState::Loaded);
  EXPECT_TRUE(prompts.errors.empty());
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  EXPECT_EQ(form->controls().Label2->text(), "----/--/--");
  EXPECT_EQ(form->controls().Label3->text(), "--:--:--");
  // What is left still plays.
  form->controls().TrackBar1->setValue(1);
  EXPECT_EQ(ShownFrame(), 2);
  EXPECT_EQ(form->controls().Label2->text(), "2010/04/02");
}

// Where files held open keep others out, another program's cut or delete is refused and
// playback goes on to the end unharmed.
TEST_F(FaultTest, TheRecordingPlayingCannotBeCutOrRemoved) {
  if (!kOpenFilesBlockOthers) GTEST_SKIP() << "here others may cut or remove a file being played";
  const std::string path = OpenRecordingFile(10);
  const std::vector<std::uint8_t> before = ReadFileBytes(path);
  std::error_code cut;
  std::error_code removed;
  duringDelay = [&](int n) {
    if (n != 3) return;
    fs::resize_file(path, 5 * kFrameBlockSize + 100, cut);
    fs::remove(path, removed);
  };
  form->BitBtn2Click();
  EXPECT_TRUE(cut) << "the cut went through";
  EXPECT_TRUE(removed) << "the file was removed";
  EXPECT_EQ(shownAtDelay, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(state.fileState, FileState::Loaded);
  EXPECT_TRUE(prompts.errors.empty());
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(FaultTest, RecordingGoneDuringPlaybackStopsWithOneMessage) {
  SKIP_ON_WINDOWS("no one may cut or delete a file the player holds");
  struct Case {
    const char* description;
    bool wholeFolder;
  } cases[] = {{"the file is deleted", false}, {"its folder is removed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    prompts.errors.clear();
    prompts.informations.clear();
    delays.clear();
    const std::string folder = dir.file(c.wholeFolder ? "card" : "card-file");
    fs::create_directories(folder);
    RecordingSpec spec;
    spec.frames = 20;
    const std::string path = folder + "/REC.DAT";
    ASSERT_TRUE(WriteRecording(path, spec));
    prompts.files.push_back(path);
    form->BitBtn1Click();
    ASSERT_EQ(state.fileState, FileState::Loaded);
    duringDelay = [&](int n) {
      if (n != 3) return;
      // An open file stays readable after its name is gone, so it is emptied first,
      // as a card pulled out of its reader would leave it.
      fs::resize_file(path, 0);
      if (c.wholeFolder) {
        fs::remove_all(folder);
      } else {
        fs::remove(path);
      }
    };
    form->BitBtn2Click();
    duringDelay = nullptr;
    EXPECT_EQ(state.fileState, FileState::FileError);
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"file error!"});
    EXPECT_TRUE(prompts.informations.empty());
    // The failed load still waits once before the loop looks at the state again.
    EXPECT_EQ(delays.size(), 4u);
    EXPECT_TRUE(form->controls().BitBtn1->isEnabled());
    EXPECT_EQ(form->controls().BitBtn2->text(), "Play");
    OpenRecordingFile(3, "AGAIN.DAT");
    EXPECT_EQ(state.fileState, FileState::Loaded);
    EXPECT_EQ(ShownFrame(), 0);
  }
}

TEST_F(FaultTest, SomethingElsePutInTheRecordingsPlaceDuringPlayback) {
  SKIP_ON_WINDOWS("no one may cut or delete a file the player holds, and there are no FIFOs");
  struct Case {
    const char* description;
    // Puts something at `path`, where the recording was.
    std::function<void(const std::string& path)> put;
    bool reopens;
  } cases[] = {
      {"a folder: a failed reopen", [](const std::string& path) { ASSERT_TRUE(fs::create_directory(path)); }, false},
      {"a FIFO: a failed reopen, nothing left open on it",
       [](const std::string& path) { ASSERT_TRUE(MakeFifo(path)); }, false},
      {"another recording: reopened onto it, its marks scanned",
       [](const std::string& path) {
         RecordingSpec other;
         other.frames = 20;
         for (int i = 10; i <= 12; ++i) other.damaged[i] = FrameDamage::WrongMagic;
         ASSERT_TRUE(WriteRecording(path, other));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    prompts.errors.clear();
    prompts.informations.clear();
    delays.clear();
    const std::string path = OpenRecordingFile(20, "REC.DAT");
    WaitForScan(*form);
    ASSERT_TRUE(form->scanResults().marks().empty());
    duringDelay = [&](int n) {
      if (n != 3) return;
      // The old file, still open in the player, is cut, so its next read fails.
      fs::resize_file(path, 0);
      fs::remove(path);
      c.put(path);
    };
    form->BitBtn2Click();
    duringDelay = nullptr;
    if (c.reopens) {
      EXPECT_EQ(state.fileState, FileState::Loaded);
      EXPECT_TRUE(prompts.errors.empty());
      EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
      WaitForScan(*form);
      ASSERT_EQ(form->scanResults().stamps().size(), 20u);
      EXPECT_FALSE(form->scanResults().marks().empty());
    } else {
      EXPECT_EQ(state.fileState, FileState::FileError);
      EXPECT_EQ(prompts.errors, std::vector<std::string>{"file error!"});
      EXPECT_TRUE(prompts.informations.empty());
      EXPECT_FALSE(state.recording.isOpen());
    }
    fs::remove_all(path);
  }
}

TEST_F(FaultTest, CaptureFolderGoingAwayBetweenCapturesKeepsEarlierCapturesWhole) {
  OpenRecordingFile(3);
  form->BitBtn3Click();
  const std::string first = state.paths.CaptureDir + "100402_153012_1.jpg";
  const auto saved = ReadFileBytes(first);
  ASSERT_FALSE(saved.empty());
  // Replaced by a plain file, then moved aside and back: each capture in between fails alone.
  const std::string folder = state.paths.CaptureDir.substr(0, state.paths.CaptureDir.size() - 1);
  fs::rename(folder, folder + ".moved");
  WriteFileBytes(folder, {1});
  form->BitBtn3Click();
  fs::remove(folder);
  form->BitBtn3Click();
  fs::rename(folder + ".moved", folder);
  EXPECT_EQ(prompts.errors, std::vector<std::string>(2, "Can't save the picture!"));
  EXPECT_EQ(ReadFileBytes(first), saved);
  form->BitBtn3Click();
  EXPECT_EQ(ReadFileBytes(state.paths.CaptureDir + "100402_153012_2.jpg"), saved);
}

TEST_F(FaultTest, RecordFileSystemFillingUpEndsTheRecordingOnAWholeBlock) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  OpenRecordingFile(10);
  form->BitBtn7Click();
  {
    FileSizeLimit full(2 * kFrameBlockSize + 1000);
    for (int i = 0; i < 5; ++i) form->BitBtn5Click();
  }
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Can't write the record file!"});
  EXPECT_EQ(form->controls().BitBtn7->text(), "Record");
  EXPECT_FALSE(state.RecordingOn);
  EXPECT_EQ(FileSize(state.paths.RecordPath), 2 * kFrameBlockSize);
  EXPECT_EQ(ShownFrame(), 5);  // viewing goes on

  // The two whole blocks open as a recording.
  prompts.files.push_back(state.paths.RecordPath);
  form->BitBtn1Click();
  EXPECT_EQ(state.FrameCount(), 2u);
  EXPECT_EQ(ShownFrame(), 1);
  form->BitBtn5Click();
  EXPECT_EQ(ShownFrame(), 2);
}

TEST_F(FaultTest, TheLargestRecordingOpensSeeksToItsEndAndPlaysIt) {
  // 65,535 blocks, sparse: frames written at the start and at the end only.
  const std::string path = dir.file("HUGE.DAT");
  {
    RecordingSpec spec;
    spec.frames = 1;
    ASSERT_TRUE(WriteRecording(path, spec));
    FileHandle file(OpenDescriptor(path, OpenMode::WriteNoFollow));
    ASSERT_TRUE(file.isOpen());
    for (std::uint32_t i = 65530; i < 65535; ++i) {
      const auto picture = EncodeTestPicture(static_cast<int>(i % 1000), 160, 120, 85, 4);
      const FrameBlock block = MakeFrameBlock(TestFrameHeader(spec, static_cast<int>(i), picture.size()), picture);
      ASSERT_TRUE(file.writeAt(FrameBlockOffset(i), block.data(), block.size()));
    }
    ASSERT_EQ(FileSize(path), 65535ull * kFrameBlockSize);
  }
  prompts.files.push_back(path);
  form->BitBtn1Click();
  EXPECT_EQ(form->controls().Label5->text(), "65535");
  EXPECT_EQ(form->controls().TrackBar1->maximum(), 32767);

  form->controls().MaskEdit1->setText("0065532");
  EXPECT_EQ(ShownFrame(), 65532);
  EXPECT_EQ(state.CurrentFrame, 65532);
  form->BitBtn2Click();
  EXPECT_EQ(shownAtDelay, (std::vector<int>{65532, 65533, 65534}));
  EXPECT_EQ(prompts.informations, std::vector<std::string>{"play finished!"});
  EXPECT_EQ(form->controls().TrackBar1->value(), 32767);
  EXPECT_EQ(form->controls().TrackBar1->selectionEnd(), 32767);
  EXPECT_TRUE(prompts.errors.empty());
}

}  // namespace
