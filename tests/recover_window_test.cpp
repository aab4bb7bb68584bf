// Other functions › Recover recordings…: the dialog a user recovers a card with, driven
// as the user does: an image picked, a folder chosen, Recover pressed, the recording
// opened. The window answers all along, a stalled card included.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "player/recover_dialog.h"
#include "recording/file_system.h"
#include "salvage/recovery_texts.h"
#include "tests/player_window.h"
#include "tests/stall_mount.h"
#include "tests/window_fixture.h"
#include "tools/recording_writer.h"

namespace fs = std::filesystem;

namespace {

// Works the dialog from inside the window's own dialog runner, so each script runs while the menu
// item's trigger is still in progress, and what the window does afterwards is checked once
// ChooseRecover returns.
class RecoverWindowTest : public WindowTest {
 protected:
  // Chooses Recover recordings… and lets `script` work the dialog.
  void ChooseRecover(const std::function<void(RecoverDialog&)>& script) {
    bool shown = false;
    // The runner takes the place of showing the dialog: it runs the script and hands back the
    // result the script's clicks left in the dialog.
    form->setDialogRunner([&](QDialog& dialog) {
      shown = true;
      auto* recover = dynamic_cast<RecoverDialog*>(&dialog);
      EXPECT_NE(recover, nullptr);
      if (recover != nullptr) script(*recover);
      return dialog.result();
    });
    // Opening the menu is when its items are brought up to date, so the signal has to come before
    // the item's state is checked.
    emit form->controls().N3->menu()->aboutToShow();
    ASSERT_TRUE(form->controls().recoverItem->isEnabled());
    form->controls().recoverItem->trigger();
    EXPECT_TRUE(shown) << "the dialog was not shown";
  }

  // A card image: a recording with garbage after it, as a card read with dd holds it.
  std::string CardImage(int frames) {
    const std::string recording = PathApart("lost.DAT");
    RecordingSpec spec = SmallRecordingSpec(frames);
    // No index file is written, so the recovery has only the frames themselves to go by.
    spec.writeIndex = false;
    EXPECT_TRUE(WriteRecording(recording, spec));
    std::vector<std::uint8_t> bytes = ReadFileBytes(recording);
    // The tail of 100000 bytes is one block of 65536 and part of another, and a run of 0x5A never
    // holds the FF FB that starts a frame.
    bytes.insert(bytes.end(), 100000, 0x5A);
    const std::string image = dir.file("card.img");
    EXPECT_TRUE(WriteFileBytes(image, bytes));
    return image;
  }

  // Makes the folder afresh and empty, which the later checks that nothing was left behind rely
  // on.
  std::string Output() {
    const std::string output = dir.file("recovered");
    fs::create_directory(output);
    return output;
  }
};

TEST_F(RecoverWindowTest, TheItemFollowsExportVideoAndWorksWithoutARecording) {
  const QList<QAction*> items = form->controls().N3->menu()->actions();
  EXPECT_EQ(items.indexOf(form->controls().recoverItem), items.indexOf(form->controls().exportVideoItem) + 1);
  EXPECT_EQ(form->controls().recoverItem->text(), QString::fromUtf8("Recover recordings…"));
  EXPECT_STREQ(RecoveryTexts().menuItem.chinese, "恢复录像…");
  emit form->controls().N3->menu()->aboutToShow();
  EXPECT_TRUE(form->controls().recoverItem->isEnabled()) << "a card is recovered before any recording is open";
}

TEST_F(RecoverWindowTest, RecoversAnImageAndOpensTheFirstRecording) {
  const std::string image = CardImage(6);
  const std::string output = Output();
  // Answers are queued ahead for the file and folder choosers, which the two buttons' clicks then
  // use up.
  prompts.files.push_back(image);
  prompts.folders.push_back(output);
  ChooseRecover([&](RecoverDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Recover recordings");
    d.imageButton->click();
    EXPECT_EQ(d.sourceBox->currentText().toStdString(), image);
    d.folderButton->click();
    EXPECT_EQ(d.folderEdit->text().toStdString(), output);
    EXPECT_FALSE(d.openButton->isVisible());
    d.recoverButton->click();
    // The click returns with the job still under way, so the result can be looked at only after
    // events have run until running() is false.
    EXPECT_FALSE(d.recoverButton->isEnabled()) << "one recovery at a time";
    ASSERT_TRUE(RunEventsUntil([&] { return !d.running(); }));
    EXPECT_NE(d.progressLabel->text().indexOf(QStringLiteral("Recovered: 1")), -1)
        << d.progressLabel->text().toStdString();
    // isHidden reads the button's own flag; isVisible would also need the dialog itself to be on
    // the screen.
    ASSERT_FALSE(d.openButton->isHidden());
    d.openButton->click();
  });
  EXPECT_TRUE(Errors().empty());
  // Each recovered recording gets a folder of its own, with the same numbered name as the file in
  // it.
  EXPECT_EQ(state.recordingPath, output + kPathSeparator + "RECOVERED_01" + kPathSeparator + "RECOVERED_01.DAT");
  // Six is the count of frames written, so the garbage after them added none.
  EXPECT_EQ(form->controls().Label5->text(), "6") << "the total of the recovered recording";
  EXPECT_TRUE(fs::exists(fs::u8path(output + kPathSeparator + "recover-report.txt")));
}

TEST_F(RecoverWindowTest, AFailedSaveSaysSoAndLeavesNothing) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  const std::string image = CardImage(4);
  const std::string output = Output();
  prompts.files.push_back(image);
  ChooseRecover([&](RecoverDialog& d) {
    d.imageButton->click();
    d.folderEdit->setText(QString::fromStdString(output));
    {
      // Four blocks need 262144 bytes, so a limit of 100000 lets the first block through and fails
      // the save partway. The limit must last until the job has ended, hence the wait inside this
      // scope.
      FileSizeLimit full(100000);
      d.recoverButton->click();
      ASSERT_TRUE(RunEventsUntil([&] { return !d.running(); }));
    }
    EXPECT_TRUE(d.openButton->isHidden());
    d.cancelButton->click();
  });
  EXPECT_EQ(Errors(), std::vector<std::string>{RecoveryTexts().cannotSave.shown()});
  // The part written before the failure has to be removed as well, not just reported.
  EXPECT_TRUE(fs::is_empty(output));
}

TEST_F(RecoverWindowTest, CancelAnswersAtOnceWhileTheCardStalls) {
  StallMount mount;
  if (!mount.unavailable().empty()) GTEST_SKIP() << mount.unavailable();
  const std::string image = CardImage(8);
  // The image is put in beneath the mount, while the dialog is given the path through it, so the
  // recovery's reads are the ones that can be held.
  fs::copy_file(image, mount.beneath("card.img"));
  // The first three of the eight blocks can be read; the job then stops at offset 196608, in the
  // middle of its work.
  mount.holdReadsFrom(3 * kFrameBlockSize, "card.img");
  ReleaseLater safety(mount, 30);
  const std::string output = Output();
  prompts.files.push_back(mount.file("card.img"));
  ChooseRecover([&](RecoverDialog& d) {
    d.imageButton->click();
    d.folderEdit->setText(QString::fromStdString(output));
    d.recoverButton->click();
    // Without this wait Cancel could come before the read is held, and the stall would not be
    // tested.
    ASSERT_TRUE(mount.waitUntilHolding());
    d.cancelButton->click();
    // running() tells whether the dialog still waits for a job, and workerReturned() whether the
    // thread has finished. After a cancel the first turns false at once, the second only when the
    // held read ends.
    EXPECT_FALSE(d.running()) << "the job is let go while its read is held";
    EXPECT_EQ(d.progressLabel->text().toStdString(), RecoveryTexts().cancelled.shown());
    EXPECT_TRUE(d.recoverButton->isEnabled());
    mount.release();
    // The worker ends after the held read and removes what it made.
    EXPECT_TRUE(RunEventsUntil([&] { return d.workerReturned(); }));
    // The folder can be judged only once the worker has returned, since it clears up after itself
    // at its end.
    EXPECT_TRUE(fs::is_empty(output));
    // With no job running, the same button closes the dialog.
    d.cancelButton->click();
  });
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(state.recordingPath, "") << "nothing opened";
}

}  // namespace
