// The player on a medium that misbehaves: reads that do not return and flushes that
// fail, through a pass-through mount standing in for a failing card or a dead share.

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QLineEdit>
#include <algorithm>
#include <filesystem>
#include <set>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "export/staged_files.h"
#include "look/qt_path.h"
#include "player/export_dialog.h"
#include "player/export_progress.h"
#include "player/go_to_time_dialog.h"
#include "tests/probe_process.h"
#include "tests/stall_mount.h"
#include "tests/window_fixture.h"
#include "texts/text_table.h"
#include "timesync/unit2.h"
#include "timesync/volumes.h"

namespace {

// A player started on the mount, its boxes answered here, its waits a script.
struct MountedPlayer {
  StallMount mount;
  PlayerState state;
  QueuedPrompts prompts;
  std::unique_ptr<TForm1> form;

  MountedPlayer() {
    if (!mount.unavailable().empty()) return;
    form = StartTestWindow(state, prompts, mount.path());
  }
  // A recording of `frames` small frames on the mount, opened through Load File.
  std::string open(int frames, const std::string& name = "VIDEO01.DAT") {
    RecordingSpec spec;
    spec.frames = frames;
    spec.width = 160;
    spec.height = 120;
    EXPECT_TRUE(WriteRecording(mount.beneath(name), spec));
    prompts.files.push_back(mount.file(name));
    form->BitBtn1Click();
    return mount.file(name);
  }
  // A recording of `frames` frames opened with every read of it from block `from` on
  // held; true once one is held there.
  bool openHeldFrom(std::uint32_t from, int frames) {
    mount.holdReadsFrom(FrameBlockOffset(from), "VIDEO01.DAT");
    open(frames);
    return mount.waitUntilHolding();
  }
};

#define SKIP_WITHOUT_MOUNT(player)                \
  if (!(player).mount.unavailable().empty()) {    \
    GTEST_SKIP() << (player).mount.unavailable(); \
  }

TEST(StalledMediumTest, ARecordFileThatFailsAtWriteBackIsToldOnce) {
  const std::string kCannotWrite = MainTexts().cannotWriteRecord.shown();
  const std::string kCannotLog = HandOverTexts().cannotWriteActionLog.shown();
  struct Row {
    const char* description;
    bool failing;
    // Ends the recording, started and three frames in.
    std::function<void(MountedPlayer&)> end;
    std::vector<std::string> told;
  } rows[] = {
      {"Stop on a medium that takes the flush: nothing told",
       false,
       [](MountedPlayer& p) { p.form->BitBtn7Click(); },
       {}},
      {"Stop on a medium that fails the flush", true, [](MountedPlayer& p) { p.form->BitBtn7Click(); }, {kCannotWrite}},
      {"Load File of another recording ends the recording on a failing medium",
       true,
       [](MountedPlayer& p) { p.open(4, "OTHER.DAT"); },
       // The opening's line in the action log, on the same medium, fails its flush too.
       {kCannotWrite, kCannotLog}},
      {"the play loop reaching the end ends the recording on a failing medium",
       true,
       [](MountedPlayer& p) { p.form->BitBtn2Click(); },
       {kCannotWrite}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    MountedPlayer p;
    SKIP_WITHOUT_MOUNT(p);
    p.open(6);
    p.form->BitBtn7Click();
    ASSERT_TRUE(p.state.RecordingOn);
    for (int i = 0; i < 3; ++i) p.form->BitBtn5Click();
    p.mount.failFlushes(r.failing);
    r.end(p);
    EXPECT_EQ(p.prompts.errors, r.told);
    EXPECT_FALSE(p.state.RecordingOn);
    EXPECT_FALSE(p.state.record.isOpen());
    EXPECT_EQ(p.form->controls().BitBtn7->text(), "Record");
    p.mount.failFlushes(false);
  }
}

// How long the window's thread took to do `action` and then run a call queued behind it.
std::chrono::milliseconds AnswerTime(const std::function<void()>& action) {
  const auto from = std::chrono::steady_clock::now();
  action();
  bool answered = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&answered] { answered = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(RunEventsUntil([&answered] { return answered; }));
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
}

TEST(StalledMediumTest, AHeaderScanInAReadThatDoesNotReturnFreezesNothing) {
  struct Row {
    const char* description;
    std::function<void(MountedPlayer&)> act;
    // Whether a scan of OTHER.DAT should follow.
    bool rescans;
  } rows[] = {
      {"Load File of another recording", [](MountedPlayer& p) { p.open(4, "OTHER.DAT"); }, true},
      {"another recording dropped on the window",
       [](MountedPlayer& p) {
         RecordingSpec spec;
         spec.frames = 4;
         ASSERT_TRUE(WriteRecording(p.mount.beneath("OTHER.DAT"), spec));
         QMimeData data;
         data.setUrls({QUrl::fromLocalFile(QString::fromStdString(p.mount.file("OTHER.DAT")))});
         const QPoint at(320, 240);
         QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(p.form.get(), &enter);
         QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(p.form.get(), &drop);
         ASSERT_TRUE(drop.isAccepted());
         QCoreApplication::processEvents();
       },
       true},
      {"the window closed", [](MountedPlayer& p) { p.form->close(); }, false},
      {"the window destroyed", [](MountedPlayer& p) { p.form.reset(); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    MountedPlayer p;
    SKIP_WITHOUT_MOUNT(p);
    // The scan's read of block 100 of 300 does not return; the window's own reads do.
    ASSERT_TRUE(p.openHeldFrom(100, 300));
    ReleaseLater unstick(p.mount, 5);
    EXPECT_LT(AnswerTime([&] { r.act(p); }).count(), 500);
    if (!r.rescans) continue;
    EXPECT_EQ(p.form->controls().Label5->text(), "4");
    EXPECT_TRUE(RunEventsUntil([&] { return !p.form->headerScanner().scanning(); }));
    EXPECT_EQ(p.form->scanResults().blockCount(), 4u);
    EXPECT_EQ(p.form->scanResults().stamps().size(), 4u);
  }
}

TEST(StalledMediumTest, TheProgramEndsPromptlyAfterAClose) {
  struct Row {
    const char* description;
    // Whether the scan's read of block 100 (by its thread) is held from the start.
    bool holdScan;
    // Brings the program to the held read; `p` runs it, `mount` holds its reads.
    std::function<void(Probe& p, StallMount& mount)> arrange;
  } rows[] = {
      {"the header scan's read is held", true,
       [](Probe&, StallMount& mount) { ASSERT_TRUE(mount.waitUntilHolding()); }},
      {"a decode-ahead read is held during playback", false,
       [](Probe& p, StallMount& mount) {
         ASSERT_TRUE(p.waitForLine("scanned"));
         mount.holdReadsFrom(0, "VIDEO01.DAT", StallMount::Readers::Workers);
         p.send("play");
         ASSERT_TRUE(p.waitForLine("playing"));
         ASSERT_TRUE(mount.waitUntilHolding());
       }},
      {"a hundred Go's, an export and the scan all held", true,
       [](Probe& p, StallMount& mount) {
         ASSERT_TRUE(mount.waitUntilHolding());
         p.send("go 100");
         ASSERT_TRUE(p.waitForLine("going"));
         p.send("export " + mount.file("out.avi"));
         ASSERT_TRUE(p.waitForLine("exporting"));
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    StallMount mount;
    if (!mount.unavailable().empty()) GTEST_SKIP() << mount.unavailable();
    TempDir start;
    RecordingSpec spec;
    spec.frames = 300;
    spec.width = 160;
    spec.height = 120;
    ASSERT_TRUE(WriteRecording(mount.beneath("VIDEO01.DAT"), spec));
    // The window's own reads go on.
    if (r.holdScan) mount.holdReadsFrom(FrameBlockOffset(100), "VIDEO01.DAT", StallMount::Readers::Workers);
    Probe p(VANTREL_PLAYER_PROBE, mount.file("VIDEO01.DAT"), start.path());
    r.arrange(p, mount);
    ReleaseLater unstick(mount, 5);
    p.send("close");
    bool endedWell = false;
    const long took = p.millisecondsToEnd(endedWell);
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 1000);
    EXPECT_TRUE(endedWell);
  }
}

// The names in `folder`, the recording, its index and the player's own files aside:
// what an export left.
std::set<std::string> LeftIn(const std::string& folder) {
  const std::set<std::string> known = {"VIDEO01.DAT", "INDEX.CFG", "tmp.jpg", "capture", ".vantrel-exports"};
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (known.count(name) == 0) names.insert(name);
  }
  return names;
}

// Where an export is held on a target that does not answer.
enum class HeldAt { Write, Flush };

void HoldExport(StallMount& mount, HeldAt at) {
  if (at == HeldAt::Write) {
    mount.holdWritesFrom(0, kStagedMarker);
  } else {
    mount.holdFlushes(kStagedMarker);
  }
}

// An export whose writes or final flush do not return, cancelled or quit: nothing of it
// is ever left, not when the hold lets go, and the user is told nothing was saved only
// by the export's absence: no notice, no error.
TEST(StalledMediumTest, AnExportCancelledOrQuitWhileItsTargetIsHeldLeavesNothing) {
  const struct {
    const char* description;
    HeldAt at;
    bool quit;  // the window closed, Yes to the question; else Cancel in the progress
  } rows[] = {
      {"Cancel during a held write", HeldAt::Write, false},
      {"Cancel during the held final flush", HeldAt::Flush, false},
      {"the window closed during a held write", HeldAt::Write, true},
      {"the window closed during the held final flush", HeldAt::Flush, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.description);
    MountedPlayer p;
    SKIP_WITHOUT_MOUNT(p);
    p.open(40);
    const std::string video = p.mount.file("out.avi");
    p.form->setDialogRunner([&](QDialog& dialog) {
      auto& exportDialog = dynamic_cast<ExportDialog&>(dialog);
      exportDialog.fromEdit->setText("0");
      exportDialog.toEdit->setText("39");
      exportDialog.nameEdit->setText(QString::fromStdString(video));
      exportDialog.exportButton->click();
      return dialog.result();
    });
    HoldExport(p.mount, r.at);
    ReleaseLater unstick(p.mount, 10);
    p.form->controls().exportVideoItem->trigger();
    ASSERT_TRUE(p.form->exportRunning());
    ASSERT_TRUE(p.mount.waitUntilHolding());
    auto* progress = p.form->findChild<ExportProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    if (r.quit) {
      p.prompts.answers.push_back(true);
      bool closed = false;
      EXPECT_LT(AnswerTime([&] { closed = p.form->close(); }).count(), 500);
      EXPECT_TRUE(closed);
      EXPECT_EQ(p.prompts.questions, std::vector<std::string>{"An export is in progress. Cancel it and quit?"});
    } else {
      EXPECT_LT(AnswerTime([&] { progress->cancelButton->click(); }).count(), 500);
      EXPECT_FALSE(progress->isVisible());
    }
    p.mount.release();
    ASSERT_TRUE(RunEventsUntil([&] { return !p.form->exportRunning(); }));
    EXPECT_EQ(LeftIn(p.mount.path()), std::set<std::string>{});
    EXPECT_TRUE(p.prompts.notices.empty());
    EXPECT_TRUE(p.prompts.errors.empty());
  }
}

TEST(StalledMediumTest, ClosingTheWindowDuringAnExportAsksAndNoKeepsItGoing) {
  MountedPlayer p;
  SKIP_WITHOUT_MOUNT(p);
  p.open(20);
  const std::string video = p.mount.file("kept.avi");
  p.form->setDialogRunner([&](QDialog& dialog) {
    auto& exportDialog = dynamic_cast<ExportDialog&>(dialog);
    exportDialog.nameEdit->setText(QString::fromStdString(video));
    exportDialog.exportButton->click();
    return dialog.result();
  });
  p.mount.holdFlushes(kStagedMarker);
  ReleaseLater unstick(p.mount, 10);
  p.form->controls().exportVideoItem->trigger();
  ASSERT_TRUE(p.mount.waitUntilHolding());
  p.prompts.answers.push_back(false);
  EXPECT_FALSE(p.form->close()) << "No keeps the window";
  EXPECT_EQ(p.prompts.questions.size(), 1u);
  p.mount.release();
  ASSERT_TRUE(RunEventsUntil([&] { return !p.form->exportRunning() && !p.prompts.notices.empty(); }));
  EXPECT_EQ(LeftIn(p.mount.path()).size(), 5u);
  EXPECT_TRUE(std::filesystem::exists(video));
}

// The program itself, closed while its export is held: it ends at once and leaves only
// its own hidden temporaries (the mount makes no unnamed files), which the next start
// of the program removes, and nothing else.
TEST(StalledMediumTest, AProgramEndedDuringAHeldExportLeavesNothingAfterItsNextStart) {
  for (const HeldAt at : {HeldAt::Write, HeldAt::Flush}) {
    SCOPED_TRACE(at == HeldAt::Write ? "a held write" : "a held final flush");
    StallMount mount;
    if (!mount.unavailable().empty()) GTEST_SKIP() << mount.unavailable();
    TempDir start;
    RecordingSpec spec;
    spec.frames = 40;
    spec.width = 160;
    spec.height = 120;
    ASSERT_TRUE(WriteRecording(mount.beneath("VIDEO01.DAT"), spec));
    // Not the player's: a name like a temporary's but without the marker, the marker
    // on a name that is not hidden, and a folder with a temporary's name.
    const std::set<std::string> others = {".out.avi.1.0", "out.avi.1.0.vantrel-partial", ".dir.1.0.vantrel-partial"};
    ASSERT_TRUE(WriteFileBytes(mount.beneath(".out.avi.1.0"), {1}));
    ASSERT_TRUE(WriteFileBytes(mount.beneath("out.avi.1.0.vantrel-partial"), {1}));
    std::filesystem::create_directory(mount.beneath(".dir.1.0.vantrel-partial"));
    {
      Probe p(VANTREL_PLAYER_PROBE, mount.file("VIDEO01.DAT"), start.path());
      ASSERT_TRUE(p.waitForLine("scanned"));
      HoldExport(mount, at);
      p.send("export " + mount.file("out.avi"));
      ASSERT_TRUE(p.waitForLine("exporting"));
      ASSERT_TRUE(mount.waitUntilHolding());
      p.send("close");
      bool endedWell = false;
      const long took = p.millisecondsToEnd(endedWell);
      EXPECT_GE(took, 0);
      EXPECT_LT(took, 1000);
    }
    mount.release();
    std::set<std::string> left = LeftIn(mount.path());
    for (const std::string& name : others) EXPECT_EQ(left.erase(name), 1u) << name;
    EXPECT_EQ(left.size(), 5u) << "the five hidden temporaries";
    for (const std::string& name : left) EXPECT_EQ(name.find(".out."), 0u) << name;

    Probe next(VANTREL_PLAYER_PROBE, mount.file("VIDEO01.DAT"), start.path());
    ASSERT_TRUE(next.waitForLine("scanned"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LeftIn(mount.path()) != others && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(LeftIn(mount.path()), others);
  }
}

// Another process writes 64 bytes into a picture while the export's writes are held:
// the export saves nothing and says why, so no manifest can name content the video
// does not hold.
TEST(StalledMediumTest, ARecordingRewrittenByAnotherProcessDuringAnExportSavesNothing) {
  MountedPlayer p;
  SKIP_WITHOUT_MOUNT(p);
  const std::string recording = p.open(300);
  const std::string video = p.mount.file("out.avi");
  p.form->setDialogRunner([&](QDialog& dialog) {
    auto& exportDialog = dynamic_cast<ExportDialog&>(dialog);
    exportDialog.fromEdit->setText("0");
    exportDialog.toEdit->setText("299");
    exportDialog.nameEdit->setText(QString::fromStdString(video));
    exportDialog.exportButton->click();
    return dialog.result();
  });
  p.mount.holdWritesFrom(0, kStagedMarker);
  ReleaseLater unstick(p.mount, 10);
  p.form->controls().exportVideoItem->trigger();
  ASSERT_TRUE(p.mount.waitUntilHolding());
  ASSERT_TRUE(WriteInAnotherProcess(recording, FrameBlockOffset(200) + kFrameHeaderSize + 300,
                                    std::vector<std::uint8_t>(64, 0x55)));
  p.mount.release();
  ASSERT_TRUE(RunEventsUntil([&] { return !p.form->exportRunning() && !p.prompts.errors.empty(); }));
  EXPECT_EQ(p.prompts.errors, std::vector<std::string>{"Can't save the video!\nThe recording changed while it was "
                                                       "exported: nothing was saved."});
  EXPECT_EQ(LeftIn(p.mount.path()), std::set<std::string>{});
}

TEST(StalledMediumTest, AStaleShareNeitherFreezesTheTimeSyncWindowNorHidesACardOnANameNotUtf8) {
  StallMount card("CARD-caf\xE9-\xFF");
  StallMount stale("stale");
  if (!card.unavailable().empty()) GTEST_SKIP() << card.unavailable();
  if (!stale.unavailable().empty()) GTEST_SKIP() << stale.unavailable();
  stale.stallStatfs();
  ReleaseLater unstick(stale, 5);

  QueuedPrompts prompts;
  TForm2 form(QString::fromStdString(card.path()), prompts);
  form.setClock([] { return QDateTime(QDate(2010, 4, 2), QTime(15, 30, 59)); });
  EXPECT_LT(AnswerTime([&] { form.N4Click(); }).count(), 500);
  EXPECT_TRUE(form.isVisible());
  // In once the volumes that answer have, the stale one given half a second.
  ASSERT_TRUE(RunEventsUntil([&] { return form.driverListBuilt(); }));

  // Listed by what each entry's tooltip names: other mounts may come and go meanwhile.
  const auto listed = [&form](const std::string& root) {
    int n = 0;
    for (int i = 0; i < form.controls().DriverList->count(); ++i) {
      n += form.controls().DriverList->itemData(i, Qt::ToolTipRole).toString() == PathToQt(root);
    }
    return n;
  };
  EXPECT_EQ(listed("/"), 1);
  EXPECT_EQ(listed(stale.path()), 0) << "a share that does not answer is left out";
  EXPECT_EQ(form.selectedRoot(), PathToQt(card.path()))
      << "a card whose mount point is not UTF-8 is listed, and chosen as the start folder's";

  // The card is the start folder's volume, so it is the one chosen; the clock file goes
  // under its exact bytes.
  form.Button1Click();
  const std::string target = card.path() + "/timesync.bin";
  EXPECT_EQ(prompts.errors, std::vector<std::string>{});
  ASSERT_EQ(prompts.notices.size(), 1u);
  EXPECT_NE(prompts.notices[0].find(target), std::string::npos);
  EXPECT_EQ(ReadFileBytes(card.beneath("timesync.bin")),
            (std::vector<std::uint8_t>{0x54, 0x3A, 0x0A, 0x04, 0x02, 0x0F, 0x1E, 0x3A, 0x54, 0x3B, 0x00}));
}

TEST(StalledMediumTest, GoToTimeWhoseReadDoesNotReturnShowsABusyCursorAndFreezesNothing) {
  MountedPlayer p;
  SKIP_WITHOUT_MOUNT(p);
  // Reads from block 100 on do not return: the scan's, and the time search's past it.
  ASSERT_TRUE(p.openHeldFrom(100, 300));
  ASSERT_TRUE(RunEventsUntil([&] { return !p.form->scanResults().stamps().empty(); }));
  ReleaseLater unstick(p.mount, 5);
  EXPECT_LT(AnswerTime([&] { p.form->timeJump().open(); }).count(), 500);
  GoToTimeDialog* d = p.form->timeJump().dialog();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->setTyped("2010/04/02", "15:33:32"));  // frame 200's time
  EXPECT_LT(AnswerTime([&] { d->goButton->click(); }).count(), 500);
  ASSERT_TRUE(p.form->timeJump().waiting());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  // The window's own reads go on meanwhile.
  EXPECT_LT(AnswerTime([&] { p.form->BitBtn5Click(); }).count(), 500);
  EXPECT_EQ(p.form->controls().Label1->text(), "1");
  p.mount.release();
  EXPECT_TRUE(RunEventsUntil([&] { return !p.form->timeJump().waiting(); }));
  EXPECT_EQ(p.form->controls().Label1->text(), "200");
  EXPECT_EQ(p.state.CurrentFrame, 200);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(StalledMediumTest, AWindowClosedWhileGoToTimeWaitsOnAReadGoesAtOnce) {
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "the window destroyed" : "the window closed");
    MountedPlayer p;
    SKIP_WITHOUT_MOUNT(p);
    ASSERT_TRUE(p.openHeldFrom(100, 300));
    ReleaseLater unstick(p.mount, 5);
    p.form->timeJump().open();
    ASSERT_TRUE(p.form->timeJump().dialog()->setTyped("2010/04/02", "15:33:32"));
    p.form->timeJump().dialog()->goButton->click();
    ASSERT_TRUE(p.form->timeJump().waiting());
    EXPECT_LT(AnswerTime([&] {
                if (destroyed) {
                  p.form.reset();
                } else {
                  p.form->close();
                }
              }).count(),
              500);
    if (destroyed) {
      EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    } else {
      EXPECT_FALSE(p.form->isVisible());
    }
  }
}

}  // namespace
