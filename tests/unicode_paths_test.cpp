#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "look/qt_path.h"
#include "player/export_dialog.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"
#include "tests/window_fixture.h"
#include "timesync/unit2.h"
#include "timesync/volumes.h"

namespace {

namespace fs = std::filesystem;

// Folders and files named as users name them: in Chinese, in German, with blanks.
struct NamedCase {
  const char* description;
  std::string folder;
  std::string recording;
};

const NamedCase kNames[] = {
    {"Chinese", "行车记录 录像", "录像 01.DAT"},
    {"German", "Fahrten über Straßen Ä", "Aufnahme é 01.DAT"},
    {"blanks", "my  recordings 2", "drive 1 .DAT"},
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.description; }

bool Exists(const std::string& path) { return fs::exists(fs::u8path(path)); }

class UnicodePathsTest : public ::testing::TestWithParam<NamedCase> {
 protected:
  TempDir dir;
  std::string start = dir.file(GetParam().folder);
  void SetUp() override { fs::create_directories(fs::u8path(start)); }
};

// The player started in the folder: the recording opens, a capture, a record and an
// export land under capture\ there, and every name shown is the folder's own.
TEST_P(UnicodePathsTest, CaptureRecordAndExportInTheNamedFolder) {
  const NamedCase& c = GetParam();
  TestPlayer p(start);
  const std::string recording = start + kPathSeparator + c.recording;
  ASSERT_TRUE(WriteRecording(recording, SmallRecordingSpec(6)));
  p.open(recording);
  ASSERT_EQ(p.state.FrameCount(), 6u) << (p.prompts.errors.empty() ? "" : p.prompts.errors[0]);

  p.form->BitBtn3Click();
  const std::string picture = p.state.paths.CaptureDir + "100402_153012_1.jpg";
  EXPECT_TRUE(Exists(picture)) << picture;
  EXPECT_EQ(ReadFileBytes(picture), ReadFileBytes(p.state.paths.TempPicturePath));

  p.form->BitBtn7Click();
  p.form->BitBtn5Click();
  p.form->BitBtn7Click();
  EXPECT_EQ(FileSize(p.state.paths.RecordPath), static_cast<std::uintmax_t>(kFrameBlockSize));

  // The dialog's name field shows the suggested path as the user reads it, and what is
  // typed there is where the video goes.
  QString shown;
  const std::string video = p.state.paths.CaptureDir + c.recording + " clip.avi";
  p.form->setDialogRunner([&](QDialog& dialog) {
    auto* d = dynamic_cast<ExportDialog*>(&dialog);
    if (d == nullptr) return static_cast<int>(QDialog::Rejected);
    shown = d->nameEdit->text();
    d->nameEdit->setText(PathToQt(video));
    d->exportButton->click();
    return d->result();
  });
  emit p.form->controls().N3->menu()->aboutToShow();
  p.form->controls().exportVideoItem->trigger();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(start))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QString::fromStdString(c.folder))) << shown.toStdString();
  EXPECT_EQ(PathFromQt(shown), p.state.paths.CaptureDir + "100402_153013_1.avi");  // frame 1 is shown
  EXPECT_TRUE(RunEventsUntil([&] { return !p.form->exportRunning(); }));
  EXPECT_TRUE(p.prompts.errors.empty()) << p.prompts.errors[0];
  EXPECT_TRUE(Exists(video)) << video;
  EXPECT_TRUE(Exists(p.state.paths.CaptureDir + c.recording + " clip.sha256"));
}

// The clock file on a card whose folder has the name: written there, and the path the
// box names is the same.
TEST_P(UnicodePathsTest, TheClockFileGoesToACardOfThatName) {
  QueuedPrompts prompts;
  TForm2 form(PathToQt(start), prompts);
  form.setClock([] { return QDateTime(QDate(2010, 4, 2), QTime(15, 30, 59)); });
  form.setVolumeGatherer([this] { return std::vector<Volume>{{PathToQt(start), "CARD", true}}; });
  form.setMountCheck([this](const std::string& root) { return root == start; });
  form.N4Click();
  ASSERT_TRUE(RunEventsUntil([&form] { return form.driverListBuilt(); }));
  form.Button1Click();
  const std::string target = start + kPathSeparator + "timesync.bin";
  EXPECT_EQ(FileSize(target), 11u) << target;
  ASSERT_EQ(prompts.notices.size(), 1u);
  EXPECT_NE(prompts.notices[0].find(target), std::string::npos) << prompts.notices[0];
  EXPECT_TRUE(prompts.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodePathsTest, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NamedCase>& info) { return info.param.description; });

// The two directions undo each other for any name a user may give, and a path handed
// to Qt is shown with the platform's own separators.
TEST(QtPathTest, NamesSurviveTheRoundTripAndShowNativeSeparators) {
  for (const NamedCase& c : kNames) {
    SCOPED_TRACE(c.description);
    TempDir dir;
    const std::string path = dir.file(c.folder) + kPathSeparator + c.recording;
    EXPECT_EQ(PathFromQt(PathToQt(path)), path);
    EXPECT_EQ(PathToQt(path), QDir::toNativeSeparators(PathToQt(path)));
    EXPECT_TRUE(PathToQt(path).endsWith(QString::fromUtf8(c.recording.c_str())));
  }
}

}  // namespace
