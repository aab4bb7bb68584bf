/*
 * Drives the player's window through its button handlers and checks what capturing pictures and
 * recording frames leave on disk, in the message boxes and in the shared state. File names queued
 * in `prompts.files` are what a load picks up, and the notices and errors the window raises
 * collect in `prompts`. A load has to come first, since capture and record otherwise only report
 * an error. Recording is a toggle: one BitBtn7Click opens record.tag, every BitBtn5Click step then
 * adds a frame block, and the next BitBtn7Click closes it.
 */
#include <QPushButton>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>

#include "recording/open_recording.h"
#include "tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

class CaptureRecordTest : public WindowTest {
 protected:
  // No separator is added, so this relies on CaptureDir ending in one: Capture(2) is CaptureDir +
  // "100402_153012_2.jpg". The default base is the one captures get once a recording with valid
  // headers is loaded.
  std::string Capture(int n, const std::string& base = "100402_153012_") const {
    return state.paths.CaptureDir + base + std::to_string(n) + ".jpg";
  }
  // Adds 1 for each .jpg and 0 for anything else. The iterator throws when the folder is missing,
  // so callers test is_directory first.
  std::size_t CaptureFiles() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(state.paths.CaptureDir)) n += entry.path().extension() == ".jpg";
    return n;
  }
};

TEST_F(CaptureRecordTest, CapturingThreeTimesGivesThreeNumberedCopiesAndOneNotice) {
  OpenRecordingFile(3);
  for (int i = 0; i < 3; ++i) form->BitBtn3Click();
  const auto tmp = ReadFileBytes(state.paths.TempPicturePath);
  // With an empty picture the comparisons below would prove nothing.
  ASSERT_FALSE(tmp.empty());
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(ReadFileBytes(Capture(n)), tmp);
  }
  // Three captures, one notice: CaptureNoticeShown holds back the later ones.
  EXPECT_EQ(prompts.notices, std::vector<std::string>{"Picture save to: " + state.paths.CaptureDir});
  EXPECT_TRUE(state.CaptureNoticeShown);
  EXPECT_FALSE(state.CaptureBusy);
  EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(CaptureRecordTest, BeforeAnyValidHeaderTheNameHasNoBase) {
  WriteFileBytes(state.paths.TempPicturePath, {0xFF, 0xD8, 1, 2, 3});  // left by an earlier run
  RecordingSpec spec;
  spec.frames = 2;
  // The load meets a bad frame 0, so no header has supplied a base name and no picture has
  // replaced the old temp file. The capture then copies those old bytes under the bare number.
  spec.damaged[0] = FrameDamage::WrongMagic;
  OpenRecordingFile(spec);
  form->BitBtn3Click();
  EXPECT_EQ(ReadFileBytes(state.paths.CaptureDir + "1.jpg"), (std::vector<std::uint8_t>{0xFF, 0xD8, 1, 2, 3}));
}

TEST_F(CaptureRecordTest, WhenNothingCanBeSavedItSaysSoEveryTime) {
  struct Case {
    const char* description;
    std::function<void(const std::string& captureDir)> breakIt;
  } cases[] = {
      {"all 999 names taken",
       [this](const std::string&) {
         // These names block the capture only because they carry the base name the loaded
         // recording gives; with another base, number 1 would be free.
         for (int n = 1; n <= 999; ++n) WriteFileBytes(Capture(n), {7});
       }},
      {"the capture folder is gone", [](const std::string& d) { fs::remove_all(d); }},
      {"a plain file stands where the folder was",
       [](const std::string& d) {
         fs::remove_all(d);
         // The last character is cut off because a path ending in a separator can't name a plain
         // file.
         WriteFileBytes(d.substr(0, d.size() - 1), {1});
       }},
  };
  OpenRecordingFile(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    prompts.errors.clear();
    // Without the trailing separator this removes whatever the previous case left, a folder or a
    // plain file, so that the folder can be created afresh.
    fs::remove_all(state.paths.CaptureDir.substr(0, state.paths.CaptureDir.size() - 1));
    fs::create_directory(state.paths.CaptureDir);
    c.breakIt(state.paths.CaptureDir);
    const std::size_t before = fs::is_directory(state.paths.CaptureDir) ? CaptureFiles() : 0;
    form->BitBtn3Click();
    // The second click must complain again: unlike the notice, the error is not limited to once
    // per run.
    form->BitBtn3Click();
    EXPECT_EQ(prompts.errors, std::vector<std::string>(2, "Can't save the picture!"));
    EXPECT_TRUE(prompts.notices.empty());
    if (fs::is_directory(state.paths.CaptureDir)) {
      EXPECT_EQ(CaptureFiles(), before);
    }
    EXPECT_FALSE(state.CaptureBusy);
  }
  // Once a capture succeeds, the notice comes after it.
  fs::remove(state.paths.CaptureDir.substr(0, state.paths.CaptureDir.size() - 1));
  // The last case left a plain file under this name, and the folder can't be created until that is
  // gone.
  fs::create_directory(state.paths.CaptureDir);
  form->BitBtn3Click();
  EXPECT_EQ(prompts.notices.size(), 1u);
}

TEST_F(CaptureRecordTest, CaptureAndRecordNeedALoadedRecording) {
  form->BitBtn3Click();
  form->BitBtn7Click();
  EXPECT_EQ(prompts.errors, std::vector<std::string>(2, "Please Load file!"));
  // Loading a file that doesn't exist moves the window from "no file" to "file error", where the
  // same two buttons give a different message.
  prompts.files.push_back(dir.file("absent.dat"));
  form->BitBtn1Click();
  // Drops what the failed load itself reported, so that only the two clicks below are counted.
  prompts.errors.clear();
  form->BitBtn3Click();
  form->BitBtn7Click();
  EXPECT_EQ(prompts.errors, std::vector<std::string>(2, "file error!"));
  EXPECT_FALSE(fs::exists(state.paths.RecordPath));
}

TEST_F(CaptureRecordTest, RecordingThreeFramesMakesARecordingOfThree) {
  const std::string source = OpenRecordingFile(10);
  WriteFileBytes(state.paths.RecordPath, std::vector<std::uint8_t>(5000, 1));  // an old one, replaced
  form->BitBtn7Click();
  EXPECT_EQ(form->controls().BitBtn7->text(), "Stop");
  EXPECT_EQ(form->controls().BitBtn7->palette().color(QPalette::ButtonText), QColor(0xFF, 0, 0));
  // The old 5000 bytes are gone as soon as recording starts, before any frame is written.
  EXPECT_EQ(FileSize(state.paths.RecordPath), 0u);
  // The steps go from frame 0 to frames 1, 2 and 3. Frame 0, already on show when recording began,
  // is not recorded.
  for (int i = 0; i < 3; ++i) form->BitBtn5Click();
  form->BitBtn7Click();
  EXPECT_EQ(form->controls().BitBtn7->text(), "Record");
  EXPECT_EQ(form->controls().BitBtn7->palette().color(QPalette::ButtonText), QColor(0x80, 0, 0x80));
  EXPECT_FALSE(state.RecordingOn);

  const auto recorded = ReadFileBytes(state.paths.RecordPath);
  // Three blocks of 65536 bytes each.
  ASSERT_EQ(recorded.size(), 196608u);
  const auto original = ReadFileBytes(source);
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    // Recorded block b holds source frame b + 1, because recording began after frame 0.
    const std::size_t from = FrameBlockOffset(static_cast<std::uint32_t>(b + 1));
    // Only the header and the JPEG bytes are compared; what fills the rest of the block is left
    // open.
    const std::size_t used = kFrameHeaderSize + ParseFrameHeader(&original[from]).jpegLength;
    EXPECT_TRUE(std::equal(&original[from], &original[from] + used, &recorded[b * kFrameBlockSize]));
  }

  // It opens as a recording of 3 frames.
  prompts.files.push_back(state.paths.RecordPath);
  form->BitBtn1Click();
  EXPECT_EQ(state.FrameCount(), 3u);
  EXPECT_EQ(ShownFrame(), 1);
}

TEST_F(CaptureRecordTest, RecordKeepsThePreviousRecordingUnderTheFirstFreeNumberAndStopSaysWhere) {
  // Filler without a valid frame in it, so the 12 frames named in the notice can only come from
  // the file's size in whole blocks. By the same division 5000 bytes make 0 frames.
  const std::vector<std::uint8_t> twelveFrames(12 * kFrameBlockSize, 0x5A);
  struct Case {
    const char* description;
    std::function<void()> before;
    const char* keptAs;  // nullptr: nothing kept
    std::uint64_t keptFrames;
  } cases[] = {
      {"a record.tag of 12 frames goes to record_1.tag", [&] { WriteFileBytes(state.paths.RecordPath, twelveFrames); },
       "record_1.tag", 12},
      {"record_1.tag and record_2.tag taken: record_3.tag",
       [&] {
         WriteFileBytes(state.paths.RecordPath, twelveFrames);
         WriteFileBytes(state.paths.CaptureDir + "record_1.tag", {1});
         WriteFileBytes(state.paths.CaptureDir + "record_2.tag", {2});
       },
       "record_3.tag", 12},
      {"a record.tag shorter than a block is kept too, as 0 whole frames",
       [&] { WriteFileBytes(state.paths.RecordPath, std::vector<std::uint8_t>(5000, 1)); }, "record_1.tag", 0},
      {"an empty record.tag: nothing to keep", [&] { WriteFileBytes(state.paths.RecordPath, {}); }, nullptr, 0},
      {"no record.tag: nothing to keep", [] {}, nullptr, 0},
  };
  int opened = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // A recording of its own each time: Windows refuses to rewrite the one the player holds.
    OpenRecordingFile(10, "VIDEO" + std::to_string(++opened) + ".DAT");
    // Clears what the previous case recorded and kept, or its record_1.tag would push this case's
    // number up.
    for (const auto& entry : fs::directory_iterator(state.paths.CaptureDir)) fs::remove(entry.path());
    c.before();
    std::map<std::string, std::vector<std::uint8_t>> others;
    for (const auto& entry : fs::directory_iterator(state.paths.CaptureDir)) {
      others[entry.path().string()] = ReadFileBytes(entry.path().string());
    }
    // Indexing the map adds an empty entry when there is no record.tag; the erase below removes it
    // either way. `others` then holds just the files that recording must leave untouched.
    const auto previous = others[state.paths.RecordPath];
    others.erase(state.paths.RecordPath);
    prompts.notices.clear();

    form->BitBtn7Click();
    ASSERT_TRUE(state.RecordingOn);
    for (int i = 0; i < 3; ++i) form->BitBtn5Click();
    form->BitBtn7Click();

    EXPECT_EQ(FileSize(state.paths.RecordPath), 3 * kFrameBlockSize);
    std::string expected = "3 frames recorded into " + state.paths.RecordPath;
    if (c.keptAs) {
      const std::string kept = state.paths.CaptureDir + c.keptAs;
      EXPECT_EQ(ReadFileBytes(kept), previous);
      expected += "\nThe previous recording (" + std::to_string(c.keptFrames) + " frames) was kept as " + kept;
    }
    EXPECT_EQ(prompts.notices, std::vector<std::string>{expected});
    for (const auto& [path, bytes] : others) EXPECT_EQ(ReadFileBytes(path), bytes) << path;
    std::size_t files = 0;
    // The action log beside them is the window's own.
    for (const auto& entry : fs::directory_iterator(state.paths.CaptureDir)) {
      files += entry.is_regular_file() && entry.path().filename() != "actions.log";
    }
    // The other files, the new record.tag and the kept one if any. In the second case that is 2 +
    // 1 + 1 = 4.
    EXPECT_EQ(files, others.size() + 1 + (c.keptAs ? 1 : 0));
  }
  EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(CaptureRecordTest, WhenThePreviousRecordingCannotBeKeptNothingIsRecordedAndRecordTagStays) {
  OpenRecordingFile(10);
  const std::vector<std::uint8_t> previous(4 * kFrameBlockSize, 0x33);
  WriteFileBytes(state.paths.RecordPath, previous);
  for (int n = 1; n <= 999; ++n) WriteFileBytes(state.paths.CaptureDir + "record_" + std::to_string(n) + ".tag", {7});
  form->BitBtn7Click();
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Can't keep the previous record file, so nothing is recorded!"});
  EXPECT_FALSE(state.RecordingOn);
  EXPECT_EQ(form->controls().BitBtn7->text(), "Record");
  // Keeping the old recording has to succeed before record.tag is emptied; in the other order its
  // four blocks would be lost here.
  EXPECT_EQ(ReadFileBytes(state.paths.RecordPath), previous);
  EXPECT_EQ(ReadFileBytes(state.paths.CaptureDir + "record_999.tag"), std::vector<std::uint8_t>{7});
}

TEST_F(CaptureRecordTest, RecordInFileErrorClosesTheRecordingThenSaysFileError) {
  SKIP_ON_WINDOWS("cutting and deleting the recording the player holds");
  const std::string source = OpenRecordingFile(10);
  form->BitBtn7Click();
  // One frame is recorded while the source is still good, which accounts for the single block
  // expected at the end.
  form->BitBtn5Click();
  // The recording vanishes; the next read fails and so does the reopen.
  fs::resize_file(source, 0);
  // Deleting alone would not do: an open file stays readable on Linux after its name is gone.
  // Cutting it to 0 bytes makes the read fail, and deleting it makes the reopen fail.
  fs::remove(source);
  form->BitBtn5Click();
  ASSERT_EQ(state.fileState, FileState::FileError);
  prompts.errors.clear();
  // Even in the error state this click must first end the running recording, and only then report.
  form->BitBtn7Click();
  EXPECT_EQ(form->controls().BitBtn7->text(), "Record");
  EXPECT_FALSE(state.RecordingOn);
  EXPECT_FALSE(state.record.isOpen());
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"file error!"});
  EXPECT_EQ(FileSize(state.paths.RecordPath), kFrameBlockSize);
}

TEST_F(CaptureRecordTest, ARecordFileThatCannotBeCreatedIsNotShownAsRecording) {
  OpenRecordingFile(4);
  fs::remove_all(state.paths.CaptureDir);
  WriteFileBytes(state.paths.CaptureDir.substr(0, state.paths.CaptureDir.size() - 1), {1});
  form->BitBtn7Click();
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Can't create the record file!"});
  EXPECT_EQ(form->controls().BitBtn7->text(), "Record");
  EXPECT_FALSE(state.RecordingOn);
}

TEST_F(CaptureRecordTest, OpenDirectoryOpensTheCaptureFolderInAnyState) {
  std::vector<QUrl> opened;
  // Collects the folder addresses instead of opening a file manager. The first click comes before
  // any load and the second after one.
  form->setFolderOpener([&](const QUrl& d) { opened.push_back(d); });
  form->BitBtn6Click();
  OpenRecordingFile(2);
  form->BitBtn6Click();
  const QUrl expected = QUrl::fromLocalFile(QString::fromStdString(state.paths.CaptureDir));
  EXPECT_EQ(opened, (std::vector<QUrl>{expected, expected}));
  EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(CaptureRecordTest, LoadsNestedInACaptureChangeNothing) {
  OpenRecordingFile(5);
  // The notice box of the first capture holds the window; a step made meanwhile is ignored.
  struct SteppingPrompts : QueuedPrompts {
    // showNotice uses this without a check, so it must point to a window before a notice can
    // appear.
    TForm1* form = nullptr;
    void showNotice(const std::string& text) override {
      QueuedPrompts::showNotice(text);
      // Runs while BitBtn3Click is still in progress, which is what nests the load in the capture.
      form->BitBtn5Click();
    }
  } stepping;
  stepping.form = form.get();
  PlayerState s;
  // A second window with its own state, since this test needs its own prompts object in place of
  // the fixture's.
  const auto window = StartTestWindow(s, stepping, dir.path());
  stepping.files.push_back(dir.file("VIDEO01.DAT"));
  window->BitBtn1Click();
  stepping.form = window.get();
  window->BitBtn3Click();
  EXPECT_EQ(stepping.notices.size(), 1u);
  EXPECT_EQ(s.CurrentFrame, 1);    // the step moved the position...
  EXPECT_EQ(s.LastShownFrame, 0);  // ...but its load did nothing
  EXPECT_FALSE(s.CaptureBusy);
}

}  // namespace
