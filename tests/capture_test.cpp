// Capture and record start as the recording side does them, through a fake view.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "recording/capture.h"
#include "tests/fake_frame_view.h"
#include "recording/player_state.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Calls the capture and record functions directly, without a window. No recording is opened, so
// SetUp supplies the base name that a frame header would otherwise give.
class CaptureTest : public ::testing::Test {
 protected:
  TempDir dir;
  PlayerState state;
  FakeFrameView view;

  void SetUp() override {
    state.paths = PathsFromStartDir(dir.path());
    fs::create_directory(state.paths.CaptureDir);
    state.CaptureBaseName = "100402_153012_";
  }
  // Follows the current CaptureBaseName, so a test that changes the base looks for the matching
  // files.
  std::string Capture(int n) const {
    return state.paths.CaptureDir + state.CaptureBaseName + std::to_string(n) + ".jpg";
  }
  // A plain file where the capture folder should be.
  void FileForCaptureFolder() const {
    fs::remove_all(state.paths.CaptureDir);
    WriteFileBytes(state.paths.CaptureDir.substr(0, state.paths.CaptureDir.size() - 1), {1});
  }
  struct Unsaved {
    const char* description;
    // Chooses the source of the capture: true takes `lastPicture`, false takes the temp file.
    bool pictureRead;
    std::function<void()> breakIt;
  };
  // Breaks what a capture needs; nothing is saved and the notice stays due.
  void CheckNothingSaved(const Unsaved& c) {
    SCOPED_TRACE(c.description);
    fs::remove_all(state.paths.CaptureDir.substr(0, state.paths.CaptureDir.size() - 1));
    fs::create_directory(state.paths.CaptureDir);
    // Each case starts without a temp file, so one exists only if `breakIt` makes it.
    fs::remove(state.paths.TempPicturePath);
    // Set even when pictureRead is false: a capture that ignored the flag would save these bytes
    // and fail the check.
    state.lastPicture = {0xFF, 0xD8, 5};
    state.lastPictureRead = c.pictureRead;
    c.breakIt();
    EXPECT_EQ(CapturePicture(state), CaptureOutcome::NotSaved);
    // A failed capture must not use up the one notice of the run.
    EXPECT_FALSE(state.CaptureNoticeShown);
    if (fs::is_directory(state.paths.CaptureDir)) {
      // Also rules out an empty or half-written picture left under a number.
      EXPECT_TRUE(fs::is_empty(state.paths.CaptureDir));
    }
  }
};

TEST_F(CaptureTest, SavesTheLastPictureReadElseACopyOfTheTempFile) {
  const std::vector<std::uint8_t> lastRead{0xFF, 0xD8, 1, 2, 3};
  // Differs from `lastRead` in content and length, so the saved bytes show which source was used.
  const std::vector<std::uint8_t> tempFile{0xFF, 0xD8, 9, 9};
  struct Case {
    const char* description;
    bool pictureRead;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"a picture was read: its bytes, whatever tmp.jpg holds by now", true, lastRead},
      {"no picture read yet in this run: tmp.jpg as it is", false, tempFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(state.paths.CaptureDir);
    fs::create_directory(state.paths.CaptureDir);
    WriteFileBytes(state.paths.TempPicturePath, tempFile);
    state.lastPicture = lastRead;
    state.lastPictureRead = c.pictureRead;
    // The second case counts as a new run; with the flag still set its first capture would return
    // Saved.
    state.CaptureNoticeShown = false;
    EXPECT_EQ(CapturePicture(state), CaptureOutcome::SavedFirstInRun);
    EXPECT_EQ(CapturePicture(state), CaptureOutcome::Saved);
    EXPECT_EQ(ReadFileBytes(Capture(1)), c.expected);
    EXPECT_EQ(ReadFileBytes(Capture(2)), c.expected);
    EXPECT_FALSE(fs::exists(Capture(3)));
    EXPECT_TRUE(state.CaptureNoticeShown);
  }
}

TEST_F(CaptureTest, TakesTheFirstFreeNumberAndReportsWhenNoneIsLeft) {
  state.lastPicture = {0xFF, 0xD8, 4};
  state.lastPictureRead = true;
  WriteFileBytes(Capture(1), {7});
  // With 1 and 3 taken, the first capture fills the gap at 2 and the next one skips to 4. Neither
  // may touch the files already there.
  WriteFileBytes(Capture(3), {7});
  EXPECT_EQ(CapturePicture(state), CaptureOutcome::SavedFirstInRun);
  EXPECT_EQ(ReadFileBytes(Capture(1)), std::vector<std::uint8_t>{7});
  EXPECT_EQ(ReadFileBytes(Capture(2)), state.lastPicture);
  EXPECT_EQ(CapturePicture(state), CaptureOutcome::Saved);
  EXPECT_EQ(ReadFileBytes(Capture(3)), std::vector<std::uint8_t>{7});
  EXPECT_EQ(ReadFileBytes(Capture(4)), state.lastPicture);

  // Numbers 1 to 4 exist by now, so this takes the last free ones. The search ends at 999 and does
  // not go on to 1000.
  for (int n = 5; n <= 999; ++n) WriteFileBytes(Capture(n), {7});
  EXPECT_EQ(CapturePicture(state), CaptureOutcome::NotSaved);
  EXPECT_FALSE(fs::exists(Capture(1000)));
}


TEST_F(CaptureTest, NothingSavedLeavesTheNoticeDue) {
  // The first case has a picture but nowhere to put it; the second has the folder but no picture.
  const Unsaved cases[] = {
      {"a plain file stands where the capture folder was", true, [this] { FileForCaptureFolder(); }},
      {"tmp.jpg is missing and no picture was read", false, [this] { fs::remove(state.paths.TempPicturePath); }},
  };
  for (const auto& c : cases) CheckNothingSaved(c);
}

TEST_F(CaptureTest, ALinkForTheTempFileIsNeverCopied) {
  SKIP_ON_WINDOWS("symbolic links need a right users do not have");
  CheckNothingSaved({"tmp.jpg is a link and no picture was read", false, [this] {
                       WriteFileBytes(dir.file("elsewhere.jpg"), {0xFF, 0xD8});
                       // The link's target exists and can be read, so following it would save a
                       // picture. Getting NotSaved shows that the link itself is refused.
                       fs::create_symlink(dir.file("elsewhere.jpg"), state.paths.TempPicturePath);
                     }});
}

TEST_F(CaptureTest, ACopyNeverOverwritesAndAFailedOneLeavesNothing) {
  const std::string from = dir.file("from.jpg");
  // Large enough that a copy cut short would show in the size checked at the end.
  WriteFileBytes(from, std::vector<std::uint8_t>(100000, 0x5A));
  const std::string existing = dir.file("taken.jpg");
  WriteFileBytes(existing, {1, 2, 3});
  EXPECT_EQ(CopyToNewFile(from, existing), NewFileOutcome::Exists);
  EXPECT_EQ(ReadFileBytes(existing), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(CopyToNewFile(dir.file("missing.jpg"), dir.file("new.jpg")), NewFileOutcome::Failed);
  EXPECT_FALSE(fs::exists(dir.file("new.jpg")));
  // A source that cannot be read part-way: a folder opens but does not read.
  fs::create_directory(dir.file("folder.jpg"));
  EXPECT_EQ(CopyToNewFile(dir.file("folder.jpg"), dir.file("new.jpg")), NewFileOutcome::Failed);
  EXPECT_FALSE(fs::exists(dir.file("new.jpg")));
  // Takes the same name as the two failed copies. Had either left a file behind, this would return
  // Exists.
  EXPECT_EQ(CopyToNewFile(from, dir.file("new.jpg")), NewFileOutcome::Written);
  EXPECT_EQ(FileSize(dir.file("new.jpg")), 100000u);
}

TEST_F(CaptureTest, StartingARecordingShowsItOnlyOnceTheFileExists) {
  WriteFileBytes(state.paths.RecordPath, std::vector<std::uint8_t>(5000, 1));  // an old one, emptied
  // The checks below make sense only with a recording under way, so a failed start ends the test.
  ASSERT_TRUE(StartRecording(state, view));
  EXPECT_TRUE(view.recordIndicator);
  EXPECT_TRUE(state.RecordingOn);
  EXPECT_TRUE(state.record.isOpen());
  EXPECT_EQ(FileSize(state.paths.RecordPath), 0u);

  // Ending must undo all three marks of a recording: the indicator, the flag and the open file.
  EndRecording(state, view);
  EXPECT_FALSE(view.recordIndicator);
  EXPECT_FALSE(state.RecordingOn);
  EXPECT_FALSE(state.record.isOpen());
}

TEST_F(CaptureTest, ARecordFileThatCannotBeOpenedChangesNothing) {
  struct Case {
    const char* description;
    std::function<FileHandle()> breakIt;  // what it returns is held until the case ends
  } cases[] = {
      {"a plain file stands where the capture folder was",
       [this] {
         FileForCaptureFolder();
         // A handle that is not open tells the loop below that there is no locked file whose bytes
         // it should check.
         return FileHandle();
       }},
      {"another holder has record.tag locked",
       [this] {
         WriteFileBytes(state.paths.RecordPath, {1, 2, 3});
         FileHandle other(OpenDescriptor(state.paths.RecordPath, OpenMode::Read));
         // Without this lock the start would succeed, and the case would test nothing.
         EXPECT_TRUE(TryLock(other.fd(), LockKind::Exclusive));
         return other;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(state.paths.CaptureDir.substr(0, state.paths.CaptureDir.size() - 1));
    fs::create_directory(state.paths.CaptureDir);
    // Must live until the end of the loop body: closing the handle sooner would give up the lock
    // before StartRecording tries the file.
    const FileHandle held = c.breakIt();
    view.recordIndicator = false;
    EXPECT_FALSE(StartRecording(state, view));
    EXPECT_FALSE(view.recordIndicator);
    EXPECT_FALSE(state.RecordingOn);
    EXPECT_FALSE(state.record.isOpen());
    if (held.isOpen()) {
      // The old bytes survive, so record.tag may be emptied only after its lock has been obtained.
      EXPECT_EQ(ReadFileBytes(state.paths.RecordPath), (std::vector<std::uint8_t>{1, 2, 3}));
    }
  }
}

}  // namespace
