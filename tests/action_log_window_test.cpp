/*
 * Drives the player's window through opening, capturing, recording, exporting and writing a clock
 * file, and compares the action log with lines built by hand as whole strings. The fixture fixes
 * the recorder's clock and remembers the opened recording in `source`, which Head puts into the
 * expected lines. The first test runs its actions in order on one log, each building on the window
 * state left by those before. The other two put a folder where the log belongs and delete the log
 * between two actions.
 */
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "export/sha256.h"
#include "player/export_dialog.h"
#include "recording/file_system.h"
#include "tests/window_fixture.h"
#include "timesync/unit2.h"

namespace {

namespace fs = std::filesystem;

const char* const kTime = "2026-12-25T10:00:00+01:00";

// `text` inside a JSON string: a Windows path's backslashes doubled.
std::string Json(const std::string& text) {
  // Only backslashes and quotes are escaped; a control character would pass through as it is.
  // `C:\a` becomes `C:\\a`.
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Computed from the file's bytes here, apart from the player's own hashing.
std::string HashOf(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  return HexOf(Sha256Of(bytes.data(), bytes.size()));
}

class ActionLogWindowTest : public WindowTest {
 protected:
  // Must be set from OpenRecordingFile before Head is called, or the expected lines name an empty
  // source.
  std::string source;

  void SetUp() override {
    WindowTest::SetUp();
    // 10:00 at an offset of 3600 seconds is the +01:00 of kTime; the two must change together.
    form->actionRecorder().setClock(
        [] { return QDateTime(QDate(2026, 12, 25), QTime(10, 0), Qt::OffsetFromUTC, 3600); });
  }
  std::string LogPath() const { return state.paths.CaptureDir + "actions.log"; }
  std::string Capture(const std::string& name) const { return state.paths.CaptureDir + name; }
  // The log's lines from the `from`th on.
  std::vector<std::string> LinesFrom(std::size_t from) const {
    std::vector<std::string> lines;
    const std::string text = FileText(LogPath());
    std::size_t start = 0;
    // For "a\nb\n" the breaks are at 1 and 3, so `start` moves 0, 2, 4 and ends at the text's
    // size. Text after the last break would leave it short of that, which the check below reports,
    // also when a wait polls this method.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the last line ends with its line break";
    // `from` is held to the line count, so asking past the end gives an empty list instead of an
    // iterator out of range.
    return {lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end()};
  }
  // The line's opening without its closing brace, so callers append the action's own fields or use
  // it as a prefix.
  std::string Head(const char* action) const {
    return std::string("{\"time\":\"") + kTime + "\",\"action\":\"" + action + "\",\"source\":\"" + Json(source) + "\"";
  }
  void Export(const QString& from, const QString& to) {
    form->setDialogRunner([&](QDialog& dialog) {
      auto* d = dynamic_cast<ExportDialog*>(&dialog);
      EXPECT_NE(d, nullptr);
      // EXPECT_NE lets the code go on, and ASSERT_NE can't be used in a lambda that returns a
      // value, so null is turned away by hand.
      if (d == nullptr) return 0;
      d->fromEdit->setText(from);
      d->toEdit->setText(to);
      d->exportButton->click();
      return dialog.result();
    });
    // The menu is never opened here, so its signal is sent by hand before the item is triggered.
    emit form->controls().N3->menu()->aboutToShow();
    // Counted before the trigger, so that a notice from an earlier action can't end the wait.
    const std::size_t notices = prompts.notices.size();
    form->controls().exportVideoItem->trigger();
    EXPECT_TRUE(RunEventsUntil([&] { return prompts.notices.size() > notices; })) << "the export did not end";
  }
};

TEST_F(ActionLogWindowTest, EachActionIsFollowedByItsLine) {
  struct Case {
    const char* description;
    std::function<void()> act;
    // A function rather than a ready list, because the hashes, the label and `source` exist only
    // once `act` has run.
    std::function<std::vector<std::string>()> expected;
  };
  const std::string record = state.paths.RecordPath;
  TempDir card;
  QueuedPrompts syncPrompts;
  TForm2 sync(QString::fromStdString(dir.path()), syncPrompts);
  sync.setClock([] { return QDateTime(QDate(2026, 12, 25), QTime(10, 1, 30)); });
  sync.setVolumeGatherer([&card] { return std::vector<Volume>{{QString::fromStdString(card.path()), "CARD", true}}; });
  sync.setMountCheck([](const std::string&) { return true; });
  // The clock file is written by the other form; this connection carries the news to the window
  // whose recorder is checked.
  QObject::connect(&sync, &TForm2::clockFileWritten, form.get(), &TForm1::clockFileWritten);

  const Case cases[] = {
      {"opening a recording: its path, size, identity and frames", [&] { source = OpenRecordingFile(6); },
       [&] {
         // Six frames of 65536 bytes make the size 393216.
         const FileIdentity id = LookAtName(source).identity;
         return std::vector<std::string>{Head("open") + ",\"size\":393216,\"device\":\"" + std::to_string(id.device) +
                                         "\",\"file_id\":\"" + std::to_string(id.file) + "\",\"frames\":6}"};
       }},
      {"a capture of frame 2: its number, recorded time, file and hash",
       [&] {
         form->controls().MaskEdit1->setText("0000002");
         form->BitBtn3Click();
       },
       [&] {
         // Frames count from 0 and are a second apart: frame 0 is 15:30:12, so frame 2 is 15:30:14
         // and the export from frame 1 is named 153013.
         const std::string file = Capture("100402_153014_1.jpg");
         return std::vector<std::string>{Head("capture") + ",\"frame\":2,\"frame_number\":\"" +
                                         form->controls().Label1->text().toStdString() +
                                         "\",\"date\":\"2010/04/02\",\"recorded_time\":\"15:30:14\",\"file\":\"" +
                                         Json(file) + "\",\"sha256\":\"" + HashOf(file) + "\"}"};
       }},
      {"Record, three steps, Stop: the frames copied and record.tag's hash",
       [&] {
         form->BitBtn7Click();
         for (int i = 0; i < 3; ++i) form->BitBtn5Click();
         form->BitBtn7Click();
         // The hash is made after Stop returns, so both its end and the fourth line are awaited:
         // open, capture, record_start, record_stop.
         EXPECT_TRUE(RunEventsUntil([&] { return !form->actionRecorder().hashing() && LinesFrom(0).size() == 4; }))
             << "record.tag was not hashed";
       },
       [&] {
         return std::vector<std::string>{Head("record_start") + ",\"file\":\"" + Json(record) + "\",\"frame\":2}",
                                         Head("record_stop") + ",\"file\":\"" + Json(record) +
                                             "\",\"frames\":3,\"sha256\":\"" + HashOf(record) + "\"}"};
       }},
      {"an export of 1 to 4: the stretch, the counts, the five files and their hashes", [&] { Export("1", "4"); },
       [&] {
         const std::string name = Capture("100402_153013_1");
         std::string files;
         // The order matters, since the whole line is compared as text.
         for (const auto& [role, end] : std::vector<std::pair<std::string, std::string>>{{"video", ".avi"},
                                                                                         {"subtitles", ".srt"},
                                                                                         {"frame_list", ".frames.csv"},
                                                                                         {"checksums", ".sha256"},
                                                                                         {"manifest", ".txt"}}) {
           files += std::string(files.empty() ? "" : ",") + "{\"role\":\"" + role + "\",\"path\":\"" +
                    Json(name + end) + "\",\"sha256\":\"" + HashOf(name + end) + "\"}";
         }
         return std::vector<std::string>{
             Head("export") + ",\"first\":1,\"last\":4,\"exported\":4,\"skipped\":0,\"files\":[" + files + "]}"};
       }},
      {"the clock file: where, and the computer's time it holds",
       [&] {
         sync.N4Click();
         EXPECT_TRUE(RunEventsUntil([&] { return sync.driverListBuilt(); })) << "the drive list did not come";
         sync.Button1Click();
       },
       [&] {
         // This line has no source, so Head doesn't fit. Its time comes from the window's clock,
         // 10:00, while pc_time is the other form's 10:01:30 cut to the minute.
         return std::vector<std::string>{
             std::string("{\"time\":\"") + kTime + "\",\"action\":\"time_sync\",\"file\":\"" +
             Json(card.path() + kPathSeparator + "timesync.bin") + "\",\"pc_time\":\"2026-12-25T10:01\"}"};
       }},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    c.act();
    const auto lines = LinesFrom(seen);
    EXPECT_EQ(lines, c.expected());
    // Moves on by the lines really found, so a surplus line fails its own case and isn't counted
    // again in the next.
    seen += lines.size();
  }
  EXPECT_TRUE(prompts.errors.empty());
  // FF D8 are the bytes a JPEG starts with.
  EXPECT_EQ(FileText(LogPath()).find("\xFF\xD8"), std::string::npos) << "no picture bytes in the log";
}

TEST_F(ActionLogWindowTest, AFolderAtTheLogsNameCostsOneBoxAndNoAction) {
  // A directory of that name can't be opened for writing as a file, so logging fails from the
  // first action on.
  ASSERT_TRUE(fs::create_directories(LogPath()));
  source = OpenRecordingFile(4);
  form->BitBtn3Click();
  form->BitBtn5Click();
  form->BitBtn3Click();
  form->BitBtn7Click();
  form->BitBtn5Click();
  form->BitBtn7Click();
  // No log lines can be counted here, so the end of hashing alone is awaited.
  EXPECT_TRUE(RunEventsUntil([&] { return !form->actionRecorder().hashing(); })) << "record.tag was not hashed";
  // Open, two captures, and a record start and stop all meet the blocked log, yet exactly one
  // message is expected.
  EXPECT_EQ(prompts.errors, std::vector<std::string>{"Can't write the action log!"});
  EXPECT_TRUE(fs::is_regular_file(Capture("100402_153012_1.jpg")));
  EXPECT_TRUE(fs::is_regular_file(Capture("100402_153013_1.jpg")));
  EXPECT_EQ(FileSize(state.paths.RecordPath), 65536u) << "the record holds the frame shown while recording";
  EXPECT_TRUE(fs::is_directory(LogPath()));
}

TEST_F(ActionLogWindowTest, ADeletedLogStartsAgainAtTheNextAction) {
  source = OpenRecordingFile(3);
  ASSERT_EQ(LinesFrom(0).size(), 1u);
  fs::remove(LogPath());
  form->BitBtn3Click();
  // Read from 0 because the log is new: only the capture is in it, and the earlier open isn't
  // written again.
  const auto lines = LinesFrom(0);
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(lines[0].rfind(Head("capture"), 0), 0u) << lines[0];
  EXPECT_TRUE(prompts.errors.empty());
}

}  // namespace
