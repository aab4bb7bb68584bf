/*
 * Drives the player's window through captures, exports and bookmarks, then writes the examination
 * report and compares its words with values taken from the files themselves. Scripts handed to
 * setDialogRunner answer the dialogs, so each must be set before the menu item that opens its
 * dialog is triggered. An export or a report goes on after its dialog closes, so the tests run the
 * event loop until a notice comes or reportRunning() turns false, and only then look at the files.
 * The PDF is read back through outside tools, and the tests that need them begin with
 * SKIP_WITHOUT_ORACLE.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

#include "export/sha256.h"
#include "handover/json_line.h"
#include "picture/jpeg_encoder.h"
#include "player/export_dialog.h"
#include "player/report_dialog.h"
#include "player/report_run.h"
#include "tests/oracle.h"
#include "tests/window_fixture.h"

namespace {

namespace fs = std::filesystem;

// Hashes the file as it is on the disk at the moment of the call, so it gives the expected value
// only once the file is completely written.
std::string HashOf(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  return HexOf(Sha256Of(bytes.data(), bytes.size()));
}

// What one of the PDF tools prints on its standard output, and whether it exited 0.
std::string Output(const std::string& tool, const std::vector<std::string>& arguments, bool& ok) {
  const OracleOutput out = RunOracle({tool, arguments, "", false});
  // The text is returned whatever the status, so a failing check can still print what the tool
  // said.
  ok = out.status == 0;
  return out.text;
}

class ReportTest : public WindowTest {
 protected:
  std::string source;

  void SetUp() override {
    WindowTest::SetUp();
    RecordingSpec spec;
    // Forty frames make the 2621440 bytes the first test looks for: 40 blocks of 65536.
    spec.frames = 40;
    // Each fault gives the report one finding to state. Frame 5 also lies inside the range 1 to 8
    // that the tests export.
    spec.damaged = {{5, FrameDamage::WrongMagic}, {22, FrameDamage::LengthPastBlock}};
    spec.numbersFrom = {{12, 500}};
    // The clock goes back 40 seconds at frame 16 and forward 900 at frame 30, both clear of the
    // exported range, so the times in the expected file names are not shifted.
    spec.clockShiftFrom = {{16, -40}, {30, 900}};
    source = OpenRecordingFile(spec);
  }
  // The name is joined on with no separator, so CaptureDir must end with one.
  std::string Capture(const std::string& name) const { return state.paths.CaptureDir + name; }
  void Menu(QAction* item) {
    // Qt emits this signal before a menu opens, and what is tied to it may enable or disable
    // items, so it has to come before the check. A failed assertion here leaves only this helper,
    // not the test that called it.
    emit form->controls().N3->menu()->aboutToShow();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
  }
  void Export(const QString& from, const QString& to, bool annotated = false) {
    form->setDialogRunner([&](QDialog& dialog) {
      auto* d = dynamic_cast<ExportDialog*>(&dialog);
      if (d == nullptr) return 0;
      d->fromEdit->setText(from);
      d->toEdit->setText(to);
      d->annotatedCheck->setChecked(annotated);
      d->exportButton->click();
      return dialog.result();
    });
    // Counted before the export starts: older notices must not end the wait, and one given while
    // the menu call is still running must not be missed.
    const std::size_t notices = prompts.notices.size();
    Menu(form->controls().exportVideoItem);
    EXPECT_TRUE(RunEventsUntil([&] { return prompts.notices.size() > notices; })) << "the export did not end";
  }
  // Examination report… with `script` filling in the dialog.
  void Report(const std::function<void(ReportDialog&)>& script) {
    form->setDialogRunner([&](QDialog& dialog) {
      auto* d = dynamic_cast<ReportDialog*>(&dialog);
      EXPECT_NE(d, nullptr);
      if (d != nullptr) script(*d);
      return dialog.result();
    });
    // Returns when the dialog has closed, which can be before the report is written; the caller
    // then waits for it or cancels it.
    Menu(form->controls().reportItem);
  }
};

TEST_F(ReportTest, TheReportTellsTheSourceWhatWasFoundAndWhatWasSavedWithEveryHash) {
  SKIP_WITHOUT_ORACLE();
  // Frame 3 is captured here and is still the frame shown after the export, so the bookmark falls
  // on it as well.
  form->controls().MaskEdit1->setText("0000003");
  form->BitBtn3Click();
  Export("1", "8");
  // A bookmark on the frame shown, with its note typed in.
  form->setDialogRunner([](QDialog& dialog) {
    auto* note = dialog.findChild<QLineEdit*>();
    EXPECT_NE(note, nullptr);
    // The result is given directly because the script presses none of the dialog's buttons.
    if (note == nullptr) return int(QDialog::Rejected);
    QTest::keyClicks(note, "front bumper");
    return int(QDialog::Accepted);
  });
  for (QAction* item : form->controls().N3->menu()->actions()) {
    // The item is found by its exact text. If that text changes no bookmark is made, and the check
    // for "front bumper" below fails.
    if (item->text() == "Bookmark this frame…") item->trigger();
  }
  // The names carry the time of the first frame saved. Frames are a second apart, so frame 3 gives
  // 153015 and the export, starting at frame 1, gives 153013.
  const std::string capture = Capture("100402_153015_1.jpg");
  const std::string video = Capture("100402_153013_1.avi");
  ASSERT_TRUE(fs::is_regular_file(capture));
  ASSERT_TRUE(fs::is_regular_file(video));

  const std::string report = Capture("VIDEO01.report.pdf");
  // With this answer the finished report is handed to the file opener, which here only records the
  // address it is given.
  prompts.answers.push_back(true);
  std::vector<QUrl> opened;
  form->setFileOpener([&](const QUrl& url) { opened.push_back(url); });
  Report([&](ReportDialog& d) {
    EXPECT_EQ(d.nameEdit->text().toStdString(), report);
    d.referenceEdit->setText("EX-2026/117");
    d.examinerEdit->setText("J. Okafor");
    d.notesEdit->setPlainText("Card handed in at the front desk.");
    d.writeButton->click();
  });
  EXPECT_TRUE(form->reportRunning());
  EXPECT_TRUE(RunEventsUntil([&] { return !form->reportRunning(); })) << "the report was not written";
  EXPECT_TRUE(prompts.errors.empty());
  ASSERT_TRUE(fs::is_regular_file(report));
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(report))});
  for (const auto& entry : fs::directory_iterator(state.paths.CaptureDir)) {
    // Searching backwards from position 0 can match only at the very start of the name, so this
    // asks whether the name begins with the prefix.
    EXPECT_NE(entry.path().filename().string().rfind(".VIDEO01.report", 0), 0u) << "no temporary left";
  }

  bool ok = false;
  const std::string info = Output("pdfinfo", {report}, ok);
  ASSERT_TRUE(ok) << info;
  EXPECT_NE(info.find("pts (A4)"), std::string::npos) << info;
  const std::string fonts = Output("pdffonts", {report}, ok);
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
  // The last "-" sends the text to standard output, and -layout keeps words that share a line on
  // the page together. Each string looked for below must fit on one line, as a line break inside
  // it would hide it.
  const std::string text = Output("pdftotext", {"-layout", report, "-"}, ok);
  ASSERT_TRUE(ok);
  const struct {
    const char* description;
    std::string expected;
  } said[] = {
      {"the case reference", "EX-2026/117"},
      {"the examiner", "J. Okafor"},
      {"the notes", "Card handed in at the front desk."},
      {"the source's SHA-256", HashOf(source)},
      {"the source's size", "2621440 bytes"},
      {"its frame count", "40"},
      {"a damaged block", "damaged block"},
      {"frame numbers out of sequence", "frame numbers out of sequence"},
      {"the clock going back", "clock goes back"},
      {"the clock jumping forward", "clock jumps forward"},
      {"a picture past its block", "picture length past its block"},
      {"the capture, by frame", "Capture of frame 3"},
      {"the capture's SHA-256", HashOf(capture)},
      {"the export, by frames", "Export of frames 1 to 8"},
      {"the video's SHA-256", HashOf(video)},
      {"the frame list's SHA-256", HashOf(Capture("100402_153013_1.frames.csv"))},
      {"the bookmark with its note", "Frame 3 (frame number 3), recorded 2010/04/02 15:30:15: front bumper"},
      {"the action log's capture line", "\"action\":\"capture\""},
      {"the program", "Vantrel Player"},
      {"what the player never changes", "never changes them"},
      {"page numbers", "Page 1 of "},
  };
  for (const auto& s : said) {
    SCOPED_TRACE(s.description);
    EXPECT_NE(text.find(s.expected), std::string::npos) << s.expected << "\n" << text;
  }
  const std::string pages = dir.file("page");
  Output("pdftoppm", {"-r", "40", "-png", report, pages}, ok);
  // Copies the PDF to the path in the variable, if it is set, for reading by eye. Both tests that
  // do this write to the same path, so the later one's report remains.
  if (const char* keep = std::getenv("VANTREL_KEEP_REPORT")) fs::copy_file(report, keep, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(ok) << "every page renders";
  // pdftoppm pads page numbers to the width of the last one, so this name holds for a report of
  // fewer than ten pages.
  EXPECT_TRUE(fs::is_regular_file(pages + "-1.png"));

  const auto log = ReadFileBytes(state.paths.CaptureDir + "actions.log");
  const std::string logText(log.begin(), log.end());
  // The hash of the finished PDF is looked for in the action log, since a file cannot hold its own
  // hash. The closing brace in the search makes sha256 the entry's last field.
  EXPECT_NE(logText.find("\"action\":\"report\",\"source\":" + JsonString(source) + ",\"file\":" +
                         JsonString(report) + ",\"sha256\":\"" + HashOf(report) + "\"}"),
            std::string::npos)
      << logText;
}

// An export with the annotated copy: the report lists the copy with its SHA-256 and says
// which of the two videos is the original and which is derived.
TEST_F(ReportTest, TheReportSaysWhichVideoIsTheOriginalAndWhichIsDerived) {
  SKIP_WITHOUT_ORACLE();
  Export("1", "8", true);
  const std::string copy = Capture("100402_153013_1.annotated.avi");
  ASSERT_TRUE(fs::is_regular_file(copy));
  const std::string report = Capture("VIDEO01.report.pdf");
  prompts.answers.push_back(false);
  Report([&](ReportDialog& d) { d.writeButton->click(); });
  EXPECT_TRUE(RunEventsUntil([&] { return !form->reportRunning(); })) << "the report was not written";
  bool ok = false;
  const std::string text = Output("pdftotext", {report, "-"}, ok);
  ASSERT_TRUE(ok);
  // The quality comes from the encoder's own constant, so the expected sentence follows it when it
  // changes.
  for (const std::string& expected :
       {std::string("100402_153013_1.avi: original (the recording's pictures unchanged)"),
        std::string("100402_153013_1.annotated.avi: derived copy, not an original"),
        "made from the original: time drawn in, JPEG quality " + std::to_string(kEncodeQuality),
        std::string("100402_153013_1.annotated.avi"), HashOf(copy), HashOf(Capture("100402_153013_1.avi"))}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  const std::string pages = dir.file("copy-page");
  Output("pdftoppm", {"-r", "60", "-png", report, pages}, ok);
  if (const char* keep = std::getenv("VANTREL_KEEP_REPORT")) fs::copy_file(report, keep, fs::copy_options::overwrite_existing);
}

TEST_F(ReportTest, ATakenNameIsRefusedAndACancelLeavesNothing) {
  const std::string taken = Capture("mine.pdf");
  // A single known byte, read again below to show that the refused report did not touch the file.
  ASSERT_TRUE(WriteFileBytes(taken, {'k'}));
  Report([&](ReportDialog& d) {
    d.nameEdit->setText(QString::fromStdString(taken));
    d.writeButton->click();
    EXPECT_EQ(d.refusalLabel->text(), "A file of that name exists already; choose another name.");
    // Rejected is also the result of a dialog that nothing has accepted yet, which lets the same
    // script go on and try a second name.
    EXPECT_EQ(d.result(), QDialog::Rejected) << "still open";
    // A name of blanks only is refused as no name at all.
    d.nameEdit->setText(" ");
    d.writeButton->click();
    EXPECT_EQ(d.refusalLabel->text(), "Give the name to save as.");
    d.cancelButton->click();
  });
  EXPECT_FALSE(form->reportRunning());
  EXPECT_EQ(ReadFileBytes(taken), std::vector<std::uint8_t>{'k'});

  Report([&](ReportDialog& d) { d.writeButton->click(); });
  auto* run = form->findChild<ReportRun*>();
  ASSERT_NE(run, nullptr);
  // Taken before Cancel because the flag is read afterwards, when the run itself may already be
  // gone.
  const auto workerEnded = run->workerEnded();
  run->cancelButton->click();
  EXPECT_FALSE(form->reportRunning()) << "Cancel ends the report at once";
  EXPECT_TRUE(RunEventsUntil([&] { return workerEnded->load(); })) << "the worker did not end";
  // Looked at only after the worker has ended, as until then it could still create or remove
  // files.
  EXPECT_FALSE(fs::exists(Capture("VIDEO01.report.pdf")));
  // The word is looked for anywhere in the name, so a temporary file fails this too, while
  // mine.pdf passes.
  for (const auto& entry : fs::directory_iterator(state.paths.CaptureDir)) {
    EXPECT_EQ(entry.path().filename().string().find("report"), std::string::npos) << entry.path();
  }
  EXPECT_TRUE(prompts.errors.empty());
}

}  // namespace
