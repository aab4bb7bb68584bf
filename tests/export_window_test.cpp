/*
 * Drives the player's window through a video export, from the menu item to the files left in the
 * capture folder, and checks the texts shown on the way. ChooseExport installs a dialog runner
 * that hands the dialog to the test's script, so the script fills in and presses its fields while
 * the menu item's trigger is still running. An accepted dialog leaves a progress dialog and a
 * worker behind, and the tests then run the event loop until exportRunning is false and the prompt
 * has been recorded. Two tests use a hook called after a block to hold the worker or cut its
 * recording. ExportNotice needs no window: it checks the closing message alone.
 */
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "look/qt_path.h"
#include "player/export_dialog.h"
#include "player/export_messages.h"
#include "player/export_progress.h"
#include "look/qt_text.h"
#include "texts/shown_frame_texts.h"
#include "tests/window_fixture.h"
#include "texts/text_table.h"

namespace {

namespace fs = std::filesystem;

// Holds the helpers for reaching the export through its menu item, and for naming and counting
// what it leaves in the capture folder.
class ExportWindowTest : public WindowTest {
 protected:
  // Joins without adding a separator, so CaptureDir must already end in one; the refusal cases
  // below rely on the same thing when they give CaptureDir alone as a name without a file part.
  std::string Video(const std::string& name) const { return state.paths.CaptureDir + name; }

  // The Other functions menu as it opens, its items' enabled states brought up to date.
  QMenu* OpenOtherFunctions() {
    // Emits aboutToShow by hand, which runs the code that updates the items without opening a
    // popup. The states are as old as the last such call, so the tests call this again after each
    // change between loaded, playing and paused.
    QMenu* menu = form->controls().N3->menu();
    emit menu->aboutToShow();
    return menu;
  }

  // Chooses Export video… and lets `script` fill in and press the dialog's buttons.
  void ChooseExport(const std::function<void(ExportDialog&)>& script) {
    // Starts false and is checked at the end: a trigger that opened no dialog would otherwise skip
    // the script, and every check in it, without a failure.
    bool shown = false;
    form->setDialogRunner([&](QDialog& dialog) {
      shown = true;
      auto* exportDialog = dynamic_cast<ExportDialog*>(&dialog);
      // EXPECT and not ASSERT, because ASSERT returns nothing and this lambda must return the
      // dialog's result; the null test that follows keeps the script from being run on another
      // kind of dialog.
      EXPECT_NE(exportDialog, nullptr);
      if (exportDialog != nullptr) script(*exportDialog);
      // The dialog's own event loop is not run here, so the answer is whatever the script's clicks
      // set. A dialog left alone or refused still has QDialog's starting result, Rejected.
      return dialog.result();
    });
    OpenOtherFunctions();
    // A failed ASSERT leaves only this helper, not the test that called it; the script has then
    // not run and the caller goes on to its own checks.
    ASSERT_TRUE(form->controls().exportVideoItem->isEnabled());
    form->controls().exportVideoItem->trigger();
    EXPECT_TRUE(shown) << "the dialog was not shown";
  }

  // Counts the entries directly in the folder, a subfolder as one. Tests compare with 0, or with 1
  // when they put a file there themselves, so a partial file left by an export shows as a higher
  // count.
  std::size_t FilesInCapture() const {
    std::size_t n = 0;
    // The action log is the window's, not the export's.
    for (const auto& entry : fs::directory_iterator(state.paths.CaptureDir)) {
      // The comparison adds 1 for a counted entry and 0 for either of the two names left out.
      n += entry.path().filename() != "tmp.jpg" && entry.path().filename() != "actions.log";
    }
    return n;
  }
};

// Checks the item's place in the menu first, then its enabled state through four situations in
// turn: no recording, loaded, playing, paused.
TEST_F(ExportWindowTest, TheItemFollowsGoToTimeAndIsOffWithoutARecordingAndWhilePlaying) {
  const QList<QAction*> items = form->controls().N3->menu()->actions();
  ASSERT_GE(items.size(), 2);
  // indexOf gives -1 for an item that is not in the menu, and an index plus one is never below 0,
  // so these two checks also fail when GoToTimeItem or exportVideoItem is absent.
  EXPECT_EQ(items.indexOf(form->controls().GoToTimeItem), items.indexOf(form->controls().N4) + 1);
  EXPECT_EQ(items.indexOf(form->controls().exportVideoItem), items.indexOf(form->controls().GoToTimeItem) + 1);
  EXPECT_EQ(form->controls().exportVideoItem->text(), QString::fromUtf8("Export video…"));
  EXPECT_STREQ(ExportTexts().menuItem.chinese, "导出视频…");

  OpenOtherFunctions();
  EXPECT_FALSE(form->controls().exportVideoItem->isEnabled()) << "no recording";
  OpenRecordingFile(SmallRecordingSpec(4));
  OpenOtherFunctions();
  EXPECT_TRUE(form->controls().exportVideoItem->isEnabled()) << "a recording loaded";
  // Starts true so that the check after playing fails if the hook never ran.
  bool enabledWhilePlaying = true;
  // Called from within the BitBtn2Click that starts playing, which is the only time the menu can
  // be looked at in that state. The click inside pauses, and the outer click can then return.
  duringDelay = [&](int) {
    OpenOtherFunctions();
    enabledWhilePlaying = form->controls().exportVideoItem->isEnabled();
    form->BitBtn2Click();  // pause
  };
  form->BitBtn2Click();
  EXPECT_FALSE(enabledWhilePlaying);
  OpenOtherFunctions();
  EXPECT_TRUE(form->controls().exportVideoItem->isEnabled()) << "paused again";
}

// While playing, the greyed Export video… and Examination report… items say why, in the
// tooltip the open menu shows over them; paused again they are on and say nothing more.
TEST_F(ExportWindowTest, TheGreyedItemsSayWhyWhilePlaying) {
  OpenRecordingFile(SmallRecordingSpec(4));
  QAction* exportItem = form->controls().exportVideoItem;
  QAction* reportItem = form->controls().reportItem;
  const QString why = "Not while playing: pause first (Space).";
  QString exportTip, reportTip, shownTip;
  // Both start true, and the tips start empty, so a hook that never runs fails the checks below.
  bool exportEnabled = true, reportEnabled = true;
  duringDelay = [&](int) {
    QMenu* menu = OpenOtherFunctions();
    exportEnabled = exportItem->isEnabled();
    reportEnabled = reportItem->isEnabled();
    exportTip = exportItem->toolTip();
    reportTip = reportItem->toolTip();
    // The pointer held over the greyed item of the open menu.
    menu->popup(QPoint(0, 0));
    // actionGeometry is in the menu's own coordinates and needs a menu that has been laid out,
    // hence the popup first; the help event wants the same point both in the menu and on the
    // screen.
    const QPoint over = menu->actionGeometry(exportItem).center();
    QHelpEvent hover(QEvent::ToolTip, over, menu->mapToGlobal(over));
    // sendEvent delivers before it returns, so the tooltip can be read on the next line without
    // running the event loop.
    QCoreApplication::sendEvent(menu, &hover);
    shownTip = QToolTip::isVisible() ? QToolTip::text() : QString();
    // The tooltip belongs to the whole application, not to the menu, so it is put away here before
    // the menu is.
    QToolTip::hideText();
    menu->hide();
    form->BitBtn2Click();  // pause
  };
  form->BitBtn2Click();
  EXPECT_FALSE(exportEnabled);
  EXPECT_FALSE(reportEnabled);
  EXPECT_EQ(exportTip, why);
  EXPECT_EQ(reportTip, why);
  EXPECT_EQ(shownTip, why) << "the menu shows the greyed item's tooltip";
  OpenOtherFunctions();
  EXPECT_TRUE(exportItem->isEnabled());
  EXPECT_TRUE(reportItem->isEnabled());
  // An action without a tooltip of its own answers with its text, so equality here means the
  // reason was taken away again.
  EXPECT_EQ(exportItem->toolTip(), exportItem->text()) << "no reason left once paused";
  EXPECT_EQ(reportItem->toolTip(), reportItem->text());
}

// Where frame numbers do not match places in the file, From and To still count places,
// as GoTo does, and say so; beside each is the frame number the header carries.
TEST_F(ExportWindowTest, FromAndToSayWhichCountTheyMean) {
  // Header numbers run from 500 at place 0 and start again from 20 at place 6. Place 4 thus
  // carries 504, and place 9 carries 20 + 3 = 23, while the fields go on showing 4 and 9.
  RecordingSpec spec = SmallRecordingSpec(10);
  spec.numbersFrom = {{0, 500}, {6, 20}};
  OpenRecordingFile(spec);
  // The edit takes a place and ShownFrame answers with the header's number: going to place 4 shows
  // 504.
  form->controls().MaskEdit1->setText("0000004");
  ASSERT_EQ(ShownFrame(), 504);
  ChooseExport([&](ExportDialog& d) {
    EXPECT_EQ(d.fromEdit->text(), "4");
    EXPECT_EQ(d.fromTimeLabel->text(), "frame number 504, 2010/04/02 15:30:16");
    EXPECT_EQ(d.toEdit->text(), "9");
    EXPECT_EQ(d.toTimeLabel->text(), "frame number 23, 2010/04/02 15:30:21");
    EXPECT_EQ(d.countingLabel->text(), Text(ShownFrameTexts().exportCounting));
    EXPECT_TRUE(d.countingLabel->text().contains("from 0, as GoTo does"));
    d.reject();
  });
}

// Follows the suggested values: From and its time, To on a last frame that has no readable time,
// and a name that follows From until the user picks one.
TEST_F(ExportWindowTest, TheDialogStartsAtTheFrameShownAndEndsAtTheLast) {
  RecordingSpec spec = SmallRecordingSpec(10);
  spec.damaged = {{9, FrameDamage::WrongMagic}};
  OpenRecordingFile(spec);
  form->controls().MaskEdit1->setText("0000003");
  ASSERT_EQ(ShownFrame(), 3);
  // The suggestion is built from From's date and time plus a counter. Frame 3 is stamped 15:30:15,
  // and with 100402_153015_1 taken by this .srt alone, the suggestion moves to _2 although the
  // .avi of _1 is free.
  ASSERT_TRUE(WriteFileBytes(Video("100402_153015_1.srt"), {1}));  // one of the five names taken
  ChooseExport([&](ExportDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Export video");
    EXPECT_EQ(d.fromEdit->text(), "3");
    EXPECT_EQ(d.fromTimeLabel->text(), "frame number 3, 2010/04/02 15:30:15");
    EXPECT_EQ(d.toEdit->text(), "9");
    EXPECT_EQ(d.toTimeLabel->text(), "----/--/-- --:--:--") << "a damaged header";
    EXPECT_EQ(d.nameEdit->text().toStdString(), Video("100402_153015_2.avi"));
    d.fromEdit->setText("5");
    EXPECT_EQ(d.fromTimeLabel->text(), "frame number 5, 2010/04/02 15:30:17");
    EXPECT_EQ(d.nameEdit->text().toStdString(), Video("100402_153017_1.avi")) << "the name follows From";
    // Queues the answer the file chooser will give, so it must come before the click on Browse;
    // saveSuggestions then tells which name the chooser was offered.
    prompts.saveFiles.push_back(Video("mine.avi"));
    d.browseButton->click();
    EXPECT_EQ(prompts.saveSuggestions, std::vector<std::string>{Video("100402_153017_1.avi")});
    EXPECT_EQ(d.nameEdit->text().toStdString(), Video("mine.avi"));
    d.fromEdit->setText("6");
    EXPECT_EQ(d.nameEdit->text().toStdString(), Video("mine.avi")) << "the user's own name stays";
    d.cancelButton->click();
  });
  EXPECT_FALSE(form->exportRunning());
  // The one file is the .srt written above: choosing a name and cancelling creates nothing.
  EXPECT_EQ(FilesInCapture(), 1u);
}

// Each refusal must leave the dialog open, start no export, and touch neither the existing file
// nor the folder that is not there.
TEST_F(ExportWindowTest, TheDialogRefusesWhatCannotBeExportedAndReplacesNothing) {
  OpenRecordingFile(SmallRecordingSpec(6));
  ASSERT_TRUE(WriteFileBytes(Video("taken.avi"), {7}));
  const std::string missing = Video("Nicht da 没有");
  const auto noFolder = [](const std::string& folder) {
    return QString::fromUtf8("There is no folder “") + PathToQt(folder) + QString::fromUtf8("”: choose a folder that exists.");
  };
  // An empty name means the dialog's own suggestion is kept, so the row for a missing name has to
  // give a single space instead.
  const struct {
    const char* description;
    QString from, to, name;
    QString refusal;
  } cases[] = {
      {"From after To", "4", "2", "", "From frame is after To frame."},
      {"a frame past the last", "0", "6", "", "No such frame: frames go from 0 to 5."},
      {"no frame at all", "", "3", "", "No such frame: frames go from 0 to 5."},
      {"a name that exists", "0", "5", QString::fromStdString(Video("taken.avi")),
       "A file of that name exists already; choose another name."},
      {"no name", "0", "5", " ", "Give the name to save as."},
      {"a name ending in a separator", "0", "5", QString::fromStdString(state.paths.CaptureDir),
       "The name to save as is a folder, with no file name: give a file name."},
      {"a name that is only the extension", "0", "5", QString::fromStdString(Video(".avi")),
       "The name to save as is a folder, with no file name: give a file name."},
      {"a folder that is not there", "0", "5", PathToQt(missing + kPathSeparator + "clip.avi"), noFolder(missing)},
      {"a folder inside one that is not there", "0", "5",
       PathToQt(missing + kPathSeparator + "innen" + kPathSeparator + "clip.avi"),
       noFolder(missing + kPathSeparator + "innen")},
      {"a file where the folder should be", "0", "5", PathToQt(Video("taken.avi") + kPathSeparator + "clip.avi"),
       noFolder(Video("taken.avi"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ChooseExport([&](ExportDialog& d) {
      d.fromEdit->setText(c.from);
      d.toEdit->setText(c.to);
      if (!c.name.isEmpty()) d.nameEdit->setText(c.name);
      d.exportButton->click();
      EXPECT_EQ(d.refusalLabel->text(), c.refusal);
      // Nothing closes the dialog in this script, so Rejected is its untouched starting result; an
      // accepted export would have set Accepted.
      EXPECT_EQ(d.result(), QDialog::Rejected) << "still open";
    });
    EXPECT_FALSE(form->exportRunning());
  }
  // The single byte 7 is still there, so the taken name was not opened for writing.
  EXPECT_EQ(ReadFileBytes(Video("taken.avi")), std::vector<std::uint8_t>{7});
  EXPECT_EQ(FilesInCapture(), 1u);
  EXPECT_EQ(LookAtName(missing).kind, NameKind::Missing) << "no folder is made for a name";
  EXPECT_TRUE(prompts.errors.empty());
}

// The red line goes once the user has mended what it named, typed with the keys, and
// tells the next fault when mending one leaves another.
TEST_F(ExportWindowTest, TheRefusalGoesOnceTheFieldIsMended) {
  OpenRecordingFile(SmallRecordingSpec(6));
  ASSERT_TRUE(WriteFileBytes(Video("taken.avi"), {7}));
  const QString taken = QString::fromStdString(Video("taken.avi"));
  const QString free = QString::fromStdString(Video("free.avi"));
  // Ctrl+A selects the old text and the first key replaces it. The dialog therefore passes through
  // each half-typed value, and only the line left after the last key is compared.
  const auto retype = [](QLineEdit* edit, const QString& text) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
  };
  // Each row first gives values that are refused, then mends one field; an empty refusalAfter
  // means that the red line must be gone.
  const struct {
    const char* description;
    QString from, to, name;
    std::function<void(ExportDialog&)> mend;
    QString refusalAfter;
  } cases[] = {
      {"From after To, To typed again", "4", "2", free, [&](ExportDialog& d) { retype(d.toEdit, "5"); }, ""},
      {"From after To, From typed again", "4", "2", free, [&](ExportDialog& d) { retype(d.fromEdit, "1"); }, ""},
      {"a frame past the last, its last digit typed again", "0", "6", free,
       [](ExportDialog& d) {
         // setText leaves the cursor at the end, so Backspace removes the 6 and the field is empty
         // for a moment before 5 is typed.
         QTest::keyClick(d.toEdit, Qt::Key_Backspace);
         QTest::keyClicks(d.toEdit, "5");
       },
       ""},
      {"no frame at all, one typed", "", "3", free, [](ExportDialog& d) { QTest::keyClicks(d.fromEdit, "2"); }, ""},
      {"a name that exists, a digit typed into it", "0", "5", taken,
       [](ExportDialog& d) {
         QTest::keyClick(d.nameEdit, Qt::Key_End);
         // Four steps left from the end pass over ".avi", so the digit makes taken2.avi, a name
         // that is free.
         for (int i = 0; i < 4; ++i) QTest::keyClick(d.nameEdit, Qt::Key_Left);
         QTest::keyClicks(d.nameEdit, "2");
       },
       ""},
      {"no name, one typed", "0", "5", " ", [&](ExportDialog& d) { retype(d.nameEdit, free); }, ""},
      {"a name ending in a separator, a file name typed after it", "0", "5",
       QString::fromStdString(state.paths.CaptureDir),
       [](ExportDialog& d) {
         // The field holds the folder with its separator, so typing at the end completes it to a
         // full path.
         QTest::keyClick(d.nameEdit, Qt::Key_End);
         QTest::keyClicks(d.nameEdit, "mine.avi");
       },
       ""},
      {"From after To mended, the name still taken", "4", "2", taken,
       [&](ExportDialog& d) { retype(d.toEdit, "5"); }, "A file of that name exists already; choose another name."},
      {"a frame past the last made another past the last", "0", "6", free,
       [&](ExportDialog& d) { retype(d.toEdit, "60"); }, "No such frame: frames go from 0 to 5."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ChooseExport([&](ExportDialog& d) {
      d.fromEdit->setText(c.from);
      d.toEdit->setText(c.to);
      d.nameEdit->setText(c.name);
      d.exportButton->click();
      // Without this, rows that expect an empty line afterwards would pass even if the dialog had
      // never refused. On failure it leaves only the script, not the test.
      ASSERT_FALSE(d.refusalLabel->text().isEmpty()) << "refused first";
      c.mend(d);
      EXPECT_EQ(d.refusalLabel->text(), c.refusalAfter);
      d.cancelButton->click();
    });
  }
  EXPECT_FALSE(form->exportRunning());
  EXPECT_EQ(FilesInCapture(), 1u);
}

// A whole export, from the menu to the notice. Frames 10 to 25 are 16 blocks, and block 12 is
// damaged, so the notice must say 15 frames and one block skipped.
TEST_F(ExportWindowTest, MenuDialogAndProgressExportTheStretchAndSayWhere) {
  RecordingSpec spec = SmallRecordingSpec(30);
  spec.damaged = {{12, FrameDamage::WrongMagic}};
  OpenRecordingFile(spec);
  ExportProgressDialog* progress = nullptr;
  ChooseExport([&](ExportDialog& d) {
    d.fromEdit->setText("10");
    d.toEdit->setText("25");
    d.exportButton->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  // The progress dialog is a child of the form and exists as soon as the export dialog has been
  // accepted, before any further events are run.
  progress = form->findChild<ExportProgressDialog*>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->windowTitle(), "Exporting video");
  EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
  // Waits for both: the run being over and the notice being recorded are separate conditions, and
  // the checks below need both.
  EXPECT_TRUE(RunEventsUntil([&] { return !form->exportRunning() && !prompts.notices.empty(); }))
      << "the export did not end";
  const std::string name = "100402_153022_1";
  // The folder, each file with what it is for, and the block left out and why.
  EXPECT_EQ(prompts.notices,
            std::vector<std::string>{
                "Video save to: " + state.paths.CaptureDir + "\n" + name + ".avi: the video, 15 frames\n" + name +
                ".srt: subtitles, each frame's number, date and time under its picture\n" + name +
                ".frames.csv: every block of the stretch, its picture's SHA-256 and what became of it\n" + name +
                ".sha256: the SHA-256 of the video, the subtitles and the frame list, to check them after copying\n" +
                name + ".txt: what was exported, from which recording, and how to check it\n"
                "1 block was skipped: its header is damaged, so it has no frame number, date or time (see " +
                name + ".frames.csv)."});
  EXPECT_TRUE(prompts.errors.empty());
  for (const char* end : {".avi", ".srt", ".frames.csv", ".sha256", ".txt"}) {
    EXPECT_TRUE(fs::is_regular_file(Video(name + end))) << end;
  }
  // sha256sum looks names up from the current folder, hence the cd; --status makes the exit code
  // the only answer, 0 when every listed file matches.
  const std::string check = "cd " + state.paths.CaptureDir + " && sha256sum -c --status " + name + ".sha256";
  EXPECT_EQ(std::system(check.c_str()), 0);
  const auto list = ReadFileBytes(Video(name + ".frames.csv"));
  const std::string text(list.begin(), list.end());
  // The line breaks at both ends make this match one entire row. Its number and stamp are blank,
  // but its position is kept: 786432 is 12 * 65536.
  EXPECT_NE(text.find("\n12,,----/--/--,--:--:--,786432,,,skipped: damaged header\n"), std::string::npos) << text;
  EXPECT_NE(FileText(Video(name + ".txt")).find("Exported by: Vantrel Player Version:V2.8"),
            std::string::npos);
  // The progress dialog has gone once it told the outcome.
  QCoreApplication::processEvents();
  // The dialog is deleted through a deferred delete event, which processEvents alone need not
  // deliver, so such events are sent explicitly before looking for it again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form->findChild<ExportProgressDialog*>(), nullptr);
}

// The count of blocks left out, in each of its forms, and the files named without
// their folder, which the first line gives.
TEST(ExportNotice, SaysHowManyBlocksWereSkippedAndWhy) {
  // The rows cover the wording for zero, one and several blocks skipped, and for one frame against
  // several.
  const struct {
    const char* description;
    std::uint32_t exported, skipped;
    const char* videoLine;
    const char* skippedLine;
  } cases[] = {
      {"none skipped", 1, 0, "clip.avi: the video, 1 frame", "No block was skipped."},
      {"one skipped", 9, 1, "clip.avi: the video, 9 frames",
       "1 block was skipped: its header is damaged, so it has no frame number, date or time (see clip.frames.csv)."},
      {"several skipped", 40, 3, "clip.avi: the video, 40 frames",
       "3 blocks were skipped: their headers are damaged, so they have no frame number, date or time (see "
       "clip.frames.csv)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ExportResult result;
    result.outcome = ExportOutcome::Written;
    result.exported = c.exported;
    result.skipped = c.skipped;
    const std::string text = ExportOutcomeText(result, "/cards/one/clip.avi");
    // Everything before the first line break: the folder, with its separator added at the end.
    EXPECT_EQ(text.substr(0, text.find('\n')), std::string("Video save to: /cards/one") + kPathSeparator);
    // The line breaks on both sides require the whole line to match, so "1 frame" is not satisfied
    // by "1 frames".
    EXPECT_NE(text.find(std::string("\n") + c.videoLine + "\n"), std::string::npos) << text;
    // The text after the last line break, so the skipped line must come last and have no break
    // after it.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.skippedLine);
    EXPECT_EQ(text.find("/cards/one/clip."), std::string::npos) << "a file named with its folder: " << text;
  }
}

// The worker is held as a stalled read would hold it: the progress still moves on the
// window, Cancel answers at once, and once the worker gets going again it leaves nothing.
TEST_F(ExportWindowTest, CancelAnswersWhileTheWorkerIsHeldAndNothingIsLeft) {
  OpenRecordingFile(SmallRecordingSpec(20));
  std::mutex mutex;
  std::condition_variable wake;
  // Both flags are read and written under the mutex: held tells the test that the worker has
  // stopped, release tells the worker to go on.
  bool held = false, release = false;
  form->setExportAfterBlock([&](std::uint32_t done) {
    if (done != 5) return;
    std::unique_lock<std::mutex> lock(mutex);
    held = true;
    wake.notify_all();
    // Waiting gives the mutex up, so the test can take it while the worker is held. The condition
    // is checked again after each wake, which covers stray wakes and a release set before the wait
    // began.
    wake.wait(lock, [&] { return release; });
  });
  ChooseExport([](ExportDialog& d) { d.exportButton->click(); });
  auto* progress = form->findChild<ExportProgressDialog*>();
  ASSERT_NE(progress, nullptr);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Returns only once the worker is inside the hook, so that everything up to the release
    // happens with the export stopped after 5 blocks.
    wake.wait(lock, [&] { return held; });
  }
  // The label changes only while events are run here, and the worker is blocked meanwhile, so this
  // text must come from the window's side.
  EXPECT_TRUE(RunEventsUntil([&] { return progress->progressLabel->text().startsWith("Frame 5 of 20 ("); }));
  EXPECT_TRUE(progress->progressLabel->text().endsWith(" frames a second)"))
      << progress->progressLabel->text().toStdString();
  EXPECT_TRUE(progress->isVisible());

  progress->cancelButton->click();
  EXPECT_FALSE(progress->isVisible()) << "Cancel closes the progress at once";
  // Cancel has only asked for the end: the run counts as going until the worker leaves the hook
  // and finishes.
  EXPECT_TRUE(form->exportRunning()) << "while the worker is still held";
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Must come before the wait below, as the export cannot end while the worker is still in the
    // hook.
    release = true;
  }
  wake.notify_all();
  EXPECT_TRUE(RunEventsUntil([&] { return !form->exportRunning(); })) << "the export did not end";
  EXPECT_EQ(FilesInCapture(), 0u);
  EXPECT_TRUE(prompts.errors.empty());
  EXPECT_TRUE(prompts.notices.empty());
}

// Shortens the recording in the middle of the export; the export must end with an error and no
// files, not with a shorter video.
TEST_F(ExportWindowTest, AFailedExportSaysSoAndLeavesNothing) {
  SKIP_ON_WINDOWS("cutting the recording the player holds");
  OpenRecordingFile(SmallRecordingSpec(20));
  bool cut = false;
  // A copy made before the export starts, so the hook does not have to read the window's state
  // while the export runs.
  const std::string recording = state.recordingPath;
  form->setExportAfterBlock([&](std::uint32_t done) {
    // Leaves 8 of the 20 blocks, so blocks 8 to 19 are gone while the export still has to reach
    // them. Once cut is true, the file is not touched again.
    if (done == 4 && !cut) cut = ::truncate(recording.c_str(), 8 * 65536) == 0;
  });
  ChooseExport([](ExportDialog& d) { d.exportButton->click(); });
  EXPECT_TRUE(RunEventsUntil([&] { return !form->exportRunning() && !prompts.errors.empty(); }))
      << "the export did not end";
  // Shows that the truncation itself worked, so the error below can be put down to it.
  EXPECT_TRUE(cut);
  EXPECT_EQ(prompts.errors,
            std::vector<std::string>{
                "Can't save the video!\nThe recording changed while it was exported: nothing was saved."});
  EXPECT_EQ(FilesInCapture(), 0u);
}

}  // namespace
