// vantrel-export, the real program: the files it writes against the Export video
// dialog's for the same stretch, its exit statuses and messages, and its JSON result.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "export/sha256.h"
#include "export/video_export.h"
#include "handover/json_line.h"
#include "look/qt_path.h"
#include "player/export_dialog.h"
#include "recording/file_system.h"
#include "tests/window_fixture.h"
#include "texts/text_table.h"

namespace {

namespace fs = std::filesystem;

// The outcome of one run. Status stays -1 when the program did not start or crashed, which no
// expected status equals, so such a run fails the status check.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The program in `folder`, with `arguments`, run to its end.
ProgramRun Export(const std::string& folder, const QStringList& arguments) {
  // Qt's category logging is switched off through the environment, because the tests compare
  // standard error whole and a stray Qt message would break that.
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_LOGGING_RULES", "*=false");
  program.setProcessEnvironment(env);
  // Relative names among the arguments, such as x.avi, are resolved against this folder.
  program.setWorkingDirectory(QString::fromStdString(folder));
  program.start(VANTREL_EXPORT_PROGRAM, arguments);
  ProgramRun run;
  // The wait has no time limit, so a program that hangs holds up the test instead of failing it.
  if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit) return run;
  run.status = program.exitCode();
  run.out = program.readAllStandardOutput().toStdString();
  run.err = program.readAllStandardError().toStdString();
  return run;
}

// Splits at '\n' and begins with one empty line, so text that ends in a newline gives a last empty
// entry: "a\nb\n" becomes "a", "b" and "". Two files that differ only in their final newline
// therefore differ in their number of lines.
std::vector<std::string> Lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines(1);
  for (const std::uint8_t b : bytes) {
    if (b == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(b);
    }
  }
  return lines;
}

// A text-table row as the program prints it, on a line of its own.
std::string Line(const TextRow& row) { return std::string(row.shown()) + "\n"; }

// Counts the direct entries, folders included, without going into them; files inside a subfolder
// need a count of their own.
std::size_t FilesIn(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

// A recording of 12 frames, frame 4's header damaged, with its INDEX.CFG.
class ExportCommandTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string recording;

  // Blocks are numbered 0 to 11. The damaged one, 4, lies inside the stretch from 2 to 9 that the
  // export tests use, so those exports have to skip a block.
  void SetUp() override {
    recording = dir.file("VIDEO01.DAT");
    RecordingSpec spec;
    spec.frames = 12;
    spec.damaged[4] = FrameDamage::WrongMagic;
    ASSERT_TRUE(WriteRecording(recording, spec));
  }
};

// The stretch 2 to 9 has 8 blocks; with block 4 skipped, 7 are exported. Both routes work from the
// same recording and use the same output name in separate folders, so any difference between the
// files comes from the route taken.
TEST_F(ExportCommandTest, WritesTheDialogsFilesButForTheManifestsTime) {
  const std::string byDialog = dir.file("dialog"), byProgram = dir.file("program");
  fs::create_directories(byDialog);
  fs::create_directories(byProgram);

  // The window: Load File, then Export video… from 2 to 9.
  TestPlayer player(dir.path());
  player.open(recording);
  // Stands in for the user: the runner gets the dialog the window has made, fills it in and
  // presses its button. The cast to a reference throws if some other dialog turns up.
  player.form->setDialogRunner([&](QDialog& dialog) {
    auto& d = dynamic_cast<ExportDialog&>(dialog);
    d.fromEdit->setText("2");
    d.toEdit->setText("9");
    d.nameEdit->setText(PathToQt(byDialog + kPathSeparator + "stretch.avi"));
    d.exportButton->click();
    return d.result();
  });
  // The signal is sent by hand because no menu is really opened, so whatever the window does on it
  // happens before the item is triggered. Triggering a disabled action would do nothing.
  emit player.form->controls().N3->menu()->aboutToShow();
  player.form->controls().exportVideoItem->trigger();
  // The export goes on after trigger returns, so events are run until it has ended and its notice
  // has arrived; the files are complete enough to compare only then.
  RunEventsUntil([&] { return !player.form->exportRunning() && !player.prompts.notices.empty(); });
  // Both name the folder, each of the five files and the damaged block left out.
  const auto notice = [](const std::string& folder) {
    // The folder is the sole part that varies, so one text serves for the window's notice and for
    // the program's message.
    return "Video save to: " + folder + kPathSeparator +
           "\nstretch.avi: the video, 7 frames\n"
           "stretch.srt: subtitles, each frame's number, date and time under its picture\n"
           "stretch.frames.csv: every block of the stretch, its picture's SHA-256 and what became of it\n"
           "stretch.sha256: the SHA-256 of the video, the subtitles and the frame list, to check them after copying\n"
           "stretch.txt: what was exported, from which recording, and how to check it\n"
           "1 block was skipped: its header is damaged, so it has no frame number, date or time (see "
           "stretch.frames.csv).";
  };
  ASSERT_EQ(player.prompts.notices, std::vector<std::string>{notice(byDialog)});

  const ProgramRun run = Export(byProgram, {QString::fromStdString(recording), "--from", "2", "--to", "9", "--json",
                                     "stretch.avi"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Progress counts the blocks of the stretch, the skipped one included: 8 of 8, though 7 frames
  // are exported.
  EXPECT_NE(run.err.find(AsPrinted("Frame 8 of 8\n")), std::string::npos) << "the progress line";
  // Compares from the last "Video save to" to the end, so nothing may follow the final message,
  // while the progress text before it is left out.
  EXPECT_EQ(run.err.substr(run.err.rfind("Video save to")), AsPrinted(notice(byProgram) + "\n"));

  const ExportPaths dialogFiles = ExportPathsFor(byDialog + kPathSeparator + "stretch.avi");
  const ExportPaths programFiles = ExportPathsFor(byProgram + kPathSeparator + "stretch.avi");
  // The manifest is missing from these pairs because it holds the time of the export; it is
  // compared line by line further down.
  const std::vector<std::pair<std::string, std::string>> same = {
      {dialogFiles.video, programFiles.video},
      {dialogFiles.subtitles, programFiles.subtitles},
      {dialogFiles.frameList, programFiles.frameList},
      {dialogFiles.checksums, programFiles.checksums},
  };
  for (const auto& [a, b] : same) {
    SCOPED_TRACE(b);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(b);
    // Without this, two files that were both missing or empty could pass as equal.
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(ReadFileBytes(a) == bytes) << "not byte for byte the dialog's";
  }
  // The manifests differ in the line with the computer's time alone.
  const std::vector<std::string> dialogManifest = Lines(ReadFileBytes(dialogFiles.manifest));
  const std::vector<std::string> programManifest = Lines(ReadFileBytes(programFiles.manifest));
  // Fatal, since the loop below uses one index for both lists.
  ASSERT_EQ(dialogManifest.size(), programManifest.size());
  int differing = 0;
  for (std::size_t i = 0; i < dialogManifest.size(); ++i) {
    if (dialogManifest[i] == programManifest[i]) continue;
    ++differing;
    // A search from position 0 that returns 0 means the line starts with this label.
    EXPECT_EQ(dialogManifest[i].rfind("Exported at: ", 0), 0u) << dialogManifest[i];
    EXPECT_EQ(programManifest[i].rfind("Exported at: ", 0), 0u) << programManifest[i];
  }
  // Two exports that print the same time give identical manifests, so no differing line is as good
  // as one.
  EXPECT_LE(differing, 1);

  // The JSON result: each of the five files with its real SHA-256, and the counts.
  QJsonParseError error{};
  // All of standard output is parsed, so any other text printed beside the object is an error.
  const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
  EXPECT_EQ(result["outcome"].toString(), "written");
  EXPECT_EQ(result["from"].toInt(), 2);
  EXPECT_EQ(result["to"].toInt(), 9);
  EXPECT_EQ(result["exported"].toInt(), 7);
  EXPECT_EQ(result["skipped"].toInt(), 1);
  const QJsonArray files = result["files"].toArray();
  // The order is part of what is checked: entry i of the JSON must name path i here.
  const std::vector<std::string> names = {programFiles.video, programFiles.subtitles, programFiles.frameList,
                                          programFiles.checksums, programFiles.manifest};
  ASSERT_EQ(files.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[static_cast<std::size_t>(i)]);
    const QJsonObject file = files[i].toObject();
    EXPECT_EQ(file["path"].toString().toStdString(), names[static_cast<std::size_t>(i)]);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(names[static_cast<std::size_t>(i)]);
    // The digest is worked out again from the file on disk, not taken from the checksum file the
    // program wrote.
    EXPECT_EQ(file["sha256"].toString().toStdString(), HexOf(Sha256Of(bytes.data(), bytes.size())));
  }
}

// The dialog's choice ticked with the keyboard, and --burn-in: the same six files from the
// same request, the copy listed with its SHA-256 in the JSON and in the action log.
TEST_F(ExportCommandTest, BurnInWritesTheAnnotatedCopyAsTheDialogsChoiceDoes) {
  const std::string byDialog = dir.file("dialog"), byProgram = dir.file("program");
  fs::create_directories(byDialog);
  fs::create_directories(byProgram);

  TestPlayer player(dir.path());
  player.open(recording);
  // Noted inside the runner, before anything is changed, and checked after the export, when the
  // dialog is no longer at hand.
  bool offAtFirst = false;
  player.form->setDialogRunner([&](QDialog& dialog) {
    auto& d = dynamic_cast<ExportDialog&>(dialog);
    offAtFirst = !d.annotatedCheck->isChecked();
    // Typing inserts at the cursor, so the text already in each field is selected first and the
    // keys replace it.
    d.fromEdit->selectAll();
    QTest::keyClicks(d.fromEdit, "2");
    d.toEdit->selectAll();
    QTest::keyClicks(d.toEdit, "9");
    d.nameEdit->selectAll();
    QTest::keyClicks(d.nameEdit, PathToQt(byDialog + kPathSeparator + "stretch.avi"));
    // Space toggles a check box, so this ticks it only because it starts unticked, which
    // offAtFirst records.
    d.annotatedCheck->setFocus();
    QTest::keyClick(d.annotatedCheck, Qt::Key_Space);
    QTest::mouseClick(d.exportButton, Qt::LeftButton);
    return d.result();
  });
  emit player.form->controls().N3->menu()->aboutToShow();
  player.form->controls().exportVideoItem->trigger();
  RunEventsUntil([&] { return !player.form->exportRunning() && !player.prompts.notices.empty(); });
  EXPECT_TRUE(offAtFirst) << "the copy is asked for, not written by default";
  // Fatal, because the next check reads the first notice.
  ASSERT_EQ(player.prompts.notices.size(), 1u);
  // Searching for both lines together also fixes their order: the copy's line comes directly after
  // the manifest's.
  EXPECT_NE(player.prompts.notices[0].find("\nstretch.txt: what was exported, from which recording, and how to check it\n"
                                           "stretch.annotated.avi: a copy made from the video with each frame's number, "
                                           "date and time drawn in (derived, not the original)\n"),
            std::string::npos)
      << player.prompts.notices[0];

  const ProgramRun run = Export(byProgram, {QString::fromStdString(recording), "--from", "2", "--to", "9",
                                            "--burn-in", "--json", "stretch.avi"});
  ASSERT_EQ(run.status, 0) << run.err;

  const ExportPaths dialogFiles = ExportPathsFor(byDialog + kPathSeparator + "stretch.avi");
  const ExportPaths programFiles = ExportPathsFor(byProgram + kPathSeparator + "stretch.avi");
  // The copy is compared along with the video and the checksums, so asking for it must leave the
  // window's and the program's files in agreement there too.
  for (const auto& [a, b] : {std::pair{dialogFiles.annotated, programFiles.annotated},
                             std::pair{dialogFiles.video, programFiles.video},
                             std::pair{dialogFiles.checksums, programFiles.checksums}}) {
    SCOPED_TRACE(b);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(b);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(ReadFileBytes(a) == bytes) << "not byte for byte the dialog's";
  }
  const std::vector<std::uint8_t> copy = ReadFileBytes(programFiles.annotated);
  const std::string copySum = HexOf(Sha256Of(copy.data(), copy.size()));
  // Guards against a copy that is simply the video under another name, which the comparisons above
  // would let through if both routes did it.
  EXPECT_FALSE(copy == ReadFileBytes(programFiles.video)) << "the copy is made anew, not the video again";

  QJsonParseError error{};
  const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
  const QJsonArray files = result["files"].toArray();
  ASSERT_EQ(files.size(), 6);
  // The copy comes sixth, after the five files that are written without it.
  EXPECT_EQ(files[5].toObject()["path"].toString().toStdString(), programFiles.annotated);
  EXPECT_EQ(files[5].toObject()["sha256"].toString().toStdString(), copySum);

  // The window's action log lists the copy with its digest beside the other five.
  const std::vector<std::uint8_t> log = ReadFileBytes(player.state.paths.CaptureDir + "actions.log");
  const std::string logText(log.begin(), log.end());
  // The path goes through JsonString because the log holds it as a JSON string, where characters
  // such as a backslash are escaped; the raw path might not be found.
  const std::string listed = "\"role\":\"annotated_copy\",\"path\":" + JsonString(dialogFiles.annotated) +
                             ",\"sha256\":\"" + copySum + "\"";
  EXPECT_NE(logText.find(listed), std::string::npos) << logText;
}

// One command line and what the program must answer to it.
struct CommandLineRow {
  const char* description;
  QStringList arguments;
  // In the rows below, 0 is for help and version, 1 for a request that was refused or failed, and
  // 2 for a command line that could not be understood, whose message is followed by the usage
  // text.
  int status;
  std::string err;      // standard error, whole, as lines ending in '\n'
  const char* out;      // what standard output starts with
  const char* outcome;  // with --json: the outcome it names
};

// Runs the program in `folder` with the row's arguments: its status, standard error and
// output are the row's, and it leaves no file behind.
void ExpectAnswer(const std::string& folder, const CommandLineRow& r) {
  SCOPED_TRACE(r.description);
  // Counted before the run, as the folder already holds the recording and the files that the rows
  // need. The check at the end compares numbers of entries, not their contents.
  const std::size_t files = FilesIn(folder);
  const ProgramRun run = Export(folder, r.arguments);
  EXPECT_EQ(run.status, r.status);
  EXPECT_EQ(run.err, AsPrinted(r.err));
  // An empty expectation means no output at all. It needs its own branch because every string
  // starts with the empty one.
  if (r.out[0] == '\0') {
    EXPECT_EQ(run.out, "");
  } else {
    EXPECT_EQ(run.out.rfind(r.out, 0), 0u) << run.out;
  }
  // With --json the message is given twice, in the object without its newline and on standard
  // error with it, and the two must agree.
  if (r.outcome[0] != '\0') {
    QJsonParseError error{};
    const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_EQ(result["outcome"].toString().toStdString(), r.outcome);
    EXPECT_EQ(result["message"].toString().toStdString() + "\n", r.err);
  }
  EXPECT_EQ(FilesIn(folder), files) << "a file left behind";
}

TEST_F(ExportCommandTest, EachCommandLineGivesItsStatusAndMessageAndRefusalsWriteNothing) {
  const std::string usage = "Usage: vantrel-export RECORDING [--from N] [--to N] [--burn-in] [--json] OUTPUT.avi\n";
  // held.annotated.avi stands in the way of held.avi only when --burn-in asks for the copy, while
  // taken.srt blocks taken.avi without any option.
  ASSERT_TRUE(WriteFileBytes(dir.file("held.annotated.avi"), {7}));
  ASSERT_TRUE(WriteFileBytes(dir.file("taken.srt"), {7}));
  RecordingSpec damaged;
  damaged.frames = 3;
  // All three headers are damaged, so the stretch is valid but has no frame to export.
  for (int i = 0; i < 3; ++i) damaged.damaged[i] = FrameDamage::WrongMagic;
  // This folder also serves the row that gives a folder as the recording.
  fs::create_directories(fs::u8path(dir.file("damaged")));
  ASSERT_TRUE(WriteRecording(dir.file("damaged/BAD.DAT"), damaged));
  // The rows run one after another in the same folder, which works because none may leave a file.
  // In the --from row, -1 is taken as the option's value and reported as such, not as an unknown
  // option. --burn is refused and not accepted as short for --burn-in. The --json rows put the
  // option first and last, so its position must not matter.
  const CommandLineRow rows[] = {
      {"a frame past the end", {"VIDEO01.DAT", "--to", "12", "x.avi"}, 1, "No such frame: frames go from 0 to 11.\n",
       "", ""},
      {"From after To", {"VIDEO01.DAT", "--from", "5", "--to", "3", "x.avi"}, 1, Line(ExportTexts().fromAfterTo), "",
       ""},
      {"a name taken by one of the five files", {"VIDEO01.DAT", "taken.avi"}, 1,
       Line(ExportTexts().nameTaken), "", ""},
      {"a name whose annotated copy's name is taken", {"VIDEO01.DAT", "--burn-in", "held.avi"}, 1,
       Line(ExportTexts().nameTaken), "", ""},
      {"--burn-in with a frame past the end", {"VIDEO01.DAT", "--burn-in", "--to", "12", "x.avi"}, 1,
       "No such frame: frames go from 0 to 11.\n", "", ""},
      {"a name that is a folder", {"VIDEO01.DAT", "x/"}, 1, Line(ExportTexts().nameIsFolder),
       "", ""},
      {"a folder that is not there", {"VIDEO01.DAT", "gone/x.avi"}, 1,
       "There is no folder “" + dir.file("gone") + "”: choose a folder that exists.\n", "", ""},
      {"a missing recording", {"GONE.DAT", "x.avi"}, 1, "file error!\n", "", ""},
      {"a folder as the recording", {"damaged", "x.avi"}, 1, "file error!\n", "", ""},
      {"every header damaged", {"damaged/BAD.DAT", "x.avi"}, 1,
       Line(ExportTexts().nothingToExport), "", ""},
      {"a refusal, as JSON too", {"--json", "VIDEO01.DAT", "--to", "99", "x.avi"}, 1,
       "No such frame: frames go from 0 to 11.\n", "{", "refused"},
      {"a failure, as JSON too", {"GONE.DAT", "x.avi", "--json"}, 1, "file error!\n", "{", "failed"},
      {"not a frame number", {"VIDEO01.DAT", "--from", "-1", "x.avi"}, 2, "Not a frame number: -1\n" + usage, "", ""},
      {"a frame number missing", {"VIDEO01.DAT", "x.avi", "--to"}, 2,
       "--from and --to each take a frame number.\n" + usage, "", ""},
      {"no name to save as", {"VIDEO01.DAT"}, 2, "Give the recording and the name to save as.\n" + usage, "", ""},
      {"three names", {"VIDEO01.DAT", "a.avi", "b.avi"}, 2, "Give the recording and the name to save as.\n" + usage, "",
       ""},
      {"an unknown option", {"--burn", "VIDEO01.DAT", "x.avi"}, 2, "Unknown option: burn\n" + usage, "", ""},
      {"--help", {"--help"}, 0, "", "Usage: vantrel-export RECORDING", ""},
      {"--version", {"--version", "VIDEO01.DAT"}, 0, "", "vantrel-export (Vantrel Player Version:V2.8", ""},
  };
  for (const CommandLineRow& r : rows) ExpectAnswer(dir.path(), r);
  // The count in ExpectAnswer does not look inside this folder, so it is checked separately:
  // BAD.DAT and its INDEX.CFG make two.
  EXPECT_EQ(FilesIn(dir.file("damaged")), 2u) << "a file left behind beside the recording and its index";
}

TEST_F(ExportCommandTest, AFifoAsTheRecordingIsRefusedWithoutWaitingForAWriter) {
  SKIP_ON_WINDOWS("no FIFOs");
  // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing does
  // so here, so a program that simply opened it would never end, and neither would the wait in
  // Export.
  ASSERT_TRUE(MakeFifo(dir.file("PIPE.DAT")));
  // The answer is the same as for a missing recording. The FIFO exists before the count is taken,
  // so it does not pass for a file left behind.
  ExpectAnswer(dir.path(), {"a FIFO as the recording", {"PIPE.DAT", "x.avi"}, 1, "file error!\n", "", ""});
}

}  // namespace
