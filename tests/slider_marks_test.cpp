/*
 * Runs the player's window against recordings written with chosen faults and checks how the
 * background header scan finds them and how the slider marks them. A test describes a recording,
 * opens it, waits for the scan and then reads the collected results, the slider's pixels, its
 * hover text or the frame shown. Scan findings reach the window through its event loop, so nothing
 * is there to check until events have run. Tests that need a particular moment of the scan use a
 * hook called between stretches, set before the recording is opened. The last part checks the
 * wording of marks and legends without a window.
 */
#include <QCoreApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QThread>
#include <QToolTip>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "tools/recording_writer.h"
#include "player/slider_marks.h"
#include "texts/text_table.h"
#include "tests/window_fixture.h"

namespace {

// The loops over kinds go through this list, so a kind left out of it would go unnoticed by the
// pixel searches and the legend checks.
constexpr MarkKind kEveryKind[] = {MarkKind::Damaged,   MarkKind::NumberJump,      MarkKind::ClockBack,
                                   MarkKind::ClockJump, MarkKind::LengthPastBlock, MarkKind::PictureUndecodable};

// The window, its state, the recorded prompts and the temporary directory come from WindowTest.
// The helpers added here read the slider back as pixels and send it events, so the tests judge
// what a user would see and do rather than the slider's inner data.
class SliderMarksTest : public WindowTest {
 protected:
  static RecordingSpec Small(int frames) { return SmallRecordingSpec(frames); }

  // Columns of the slider holding a pixel of each mark colour, as runs of columns.
  static std::map<MarkKind, std::vector<std::pair<int, int>>> MarkColumns(const QImage& image) {
    // Colours are compared exactly, so a blended pixel at a mark's edge does not count and a run
    // may be slightly narrower than the mark looks.
    std::map<MarkKind, std::vector<std::pair<int, int>>> found;
    for (MarkKind kind : kEveryKind) {
      const QRgb colour = MarkColour(kind).rgb();
      for (int x = 0; x < image.width(); ++x) {
        bool hit = false;
        for (int y = 0; y < image.height() && !hit; ++y) hit = image.pixel(x, y) == colour;
        if (!hit) continue;
        // The entry is made only after a hit. A kind with no pixel is therefore missing from the
        // map, and an empty map means that no mark is drawn.
        auto& spans = found[kind];
        // A column next to the last one widens that run, any other starts a new one: hits in
        // columns 5, 6, 7 and 10 give {5, 7} and {10, 10}.
        if (!spans.empty() && spans.back().second == x - 1) {
          spans.back().second = x;
        } else {
          spans.push_back({x, x});
        }
      }
    }
    return found;
  }

  // Grabbing renders the widget into a pixmap, which works for a window that was never shown.
  QImage SliderImage() const { return form->controls().TrackBar1->grab().toImage(); }

  // The column the thumb's middle stands on at `position`.
  int ColumnOf(int position) const {
    // Uses the slider's own track geometry, so the column agrees with where the marks are laid
    // out. Positions count in steps of two frames: with 120 frames the maximum is 60, and position
    // 59 stands for frame 118.
    const SliderTrack track = form->controls().TrackBar1->markTrack();
    return track.from + QStyle::sliderPositionFromValue(0, track.maximum, position, track.span);
  }

  // A left click on the slider at `at`.
  void ClickSlider(QPoint at) {
    // Events are sent, not posted, so the slider has handled the press before the release is
    // built.
    QMouseEvent press(QEvent::MouseButtonPress, at, form->controls().TrackBar1->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(form->controls().TrackBar1, &press);
    // On a release the button is named as the cause but is no longer among the buttons held down,
    // hence NoButton for the second.
    QMouseEvent release(QEvent::MouseButtonRelease, at, form->controls().TrackBar1->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(form->controls().TrackBar1, &release);
  }

  // Another window on the same recording, its scan run to the end or cancelled before
  // it delivers anything.
  static std::unique_ptr<TestPlayer> OpenWindow(const std::string& path, const std::string& startDir, bool scan) {
    auto w = std::make_unique<TestPlayer>(startDir);
    w->open(path);
    // The cancel has to come before any event is processed. WaitForScan runs the event loop, and a
    // stretch delivered there would fill the results that this window is meant to lack.
    if (!scan) w->form->headerScanner().cancel();
    WaitForScan(*w->form);
    return w;
  }
};

// Compares a scanned window with one whose scan was cancelled, both opened on the same file, so
// that any pixel the scan adds to a clean recording shows up as a difference.
TEST_F(SliderMarksTest, ACleanRecordingLooksExactlyAsWithoutAScan) {
  const std::string path = OpenRecordingFile(Small(30));
  const auto bytes = ReadFileBytes(path);
  WaitForScan(*form);
  ASSERT_EQ(form->scanResults().stamps().size(), 30u);
  EXPECT_TRUE(form->scanResults().marks().empty());
  EXPECT_TRUE(MarkColumns(SliderImage()).empty());

  // Two more windows made alike, one scanned to the end and one whose scan is cancelled
  // before it delivers anything.
  TempDir startA, startB;
  const auto scanned = OpenWindow(path, startA.path(), true);
  const auto plain = OpenWindow(path, startB.path(), false);
  QCoreApplication::processEvents();
  EXPECT_EQ(scanned->form->scanResults().stamps().size(), 30u);
  EXPECT_TRUE(plain->form->scanResults().stamps().empty());
  // The first grab in a run draws the ticks in another shade, scan or none: compare the
  // second of each.
  scanned->form->grab();
  plain->form->grab();
  EXPECT_EQ(scanned->form->grab().toImage(), plain->form->grab().toImage());

  // Hovering tells the frame there from the scan; nothing is loaded, written or shown.
  const QString end = form->controls().TrackBar1->hoverText(form->controls().TrackBar1->width() - 1);
  // Thirty frames give a maximum of 15, and position 15 stands for frame 30, one more than the
  // last frame, 29.
  EXPECT_EQ(end, "frame 30: past the end, the last frame is 29");
  EXPECT_EQ(form->controls().TrackBar1->hoverText(0), "frame 0\nframe number 0\n2010/04/02 15:30:12");
  EXPECT_EQ(form->controls().TrackBar1->value(), 0);
  EXPECT_EQ(ShownFrame(), 0);
  // The file is compared byte for byte with its state before the scan, which shows that neither
  // the scan nor the hovering wrote to it.
  EXPECT_EQ(ReadFileBytes(path), bytes);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(prompts.informations.empty());
}

// Takes both pictures from one window, so the scan is the only thing that happens between them.
TEST_F(SliderMarksTest, TheSameWindowLooksTheSameBeforeAndAfterItsScan) {
  // A clean recording: the scan changes not one pixel of the window. A damaged one: it
  // changes only pixels in the slider, above its groove, and only to mark colours.
  struct Case {
    const char* description;
    RecordingSpec spec;
    bool marked;
  };
  RecordingSpec damaged = Small(200);
  // Three kinds of fault far apart: a run of 21 damaged blocks, frame numbers that continue from
  // 900 at frame 120, and a clock set an hour ahead from frame 170 on.
  for (int i = 40; i <= 60; ++i) damaged.damaged[i] = FrameDamage::WrongMagic;
  damaged.numbersFrom = {{120, 900}};
  damaged.clockShiftFrom = {{170, 3600}};
  const Case cases[] = {{"clean", Small(200), false}, {"damaged, a gap and a clock jump", damaged, true}};
  std::vector<QRgb> markColours;
  for (MarkKind kind : kEveryKind) markColours.push_back(MarkColour(kind).rgb());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string path = OpenRecordingFile(c.spec, std::string(c.marked ? "MARKED" : "CLEAN") + ".DAT");
    // Opening has already started a scan. It is stopped before the event loop runs, so the picture
    // taken first is of a window without findings.
    form->headerScanner().cancel();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->scanResults().stamps().empty());
    // A window's first grab differs from its later ones here and there, scan or none.
    form->grab();
    const QImage before = form->grab().toImage();

    // Started by hand with the same path and frame count. Opening the file again would change more
    // of the window than the scan does.
    form->headerScanner().start(path, 200);
    WaitForScan(*form);
    ASSERT_EQ(form->scanResults().stamps().size(), 200u);
    ASSERT_EQ(form->scanResults().marks().empty(), !c.marked);
    const QImage after = form->grab().toImage();
    // The loop below reads both images at the same coordinates, so their sizes must agree first.
    ASSERT_EQ(after.size(), before.size());
    if (!c.marked) {
      EXPECT_EQ(after, before);
      continue;
    }
    // The track is given in the slider's coordinates and the image in the window's, so the
    // slider's corner is mapped and the strip's rows are shifted by its top.
    const QRect slider(form->controls().TrackBar1->mapTo(form.get(), QPoint(0, 0)), form->controls().TrackBar1->size());
    const SliderTrack track = form->controls().TrackBar1->markTrack();
    const int stripTop = slider.top() + track.stripTop, stripBottom = slider.top() + track.stripBottom;
    // Both strip rows belong to the strip, hence the 1 added to their difference.
    ASSERT_GE(track.stripBottom - track.stripTop + 1, 7) << "marks too low to see";
    ASSERT_TRUE(track.stripTop > track.groove.bottom() || track.stripBottom < track.groove.top()) << "on the groove";
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) {
        if (after.pixel(x, y) == before.pixel(x, y)) continue;
        ++changed;
        // An assertion rather than an expectation: the first stray pixel ends the test instead of
        // reporting thousands of them.
        ASSERT_TRUE(slider.contains(x, y) && y >= stripTop && y <= stripBottom) << "pixel " << x << "," << y;
        ASSERT_NE(std::find(markColours.begin(), markColours.end(), after.pixel(x, y)), markColours.end())
            << "pixel " << x << "," << y;
      }
    }
    // Without this the loop would also pass if the scan had drawn nothing at all.
    EXPECT_GT(changed, 0);
  }
}

TEST_F(SliderMarksTest, TheScanDeliversOnTheWindowsThreadAndLeavesTheWindowsReadsAlone) {
  // Every finding arrives on the window's thread, between its other events.
  int deliveries = 0, offThread = 0;
  // The form is the context object, so the connection ends with it and the lambda runs on its
  // thread. That is why plain ints are enough for the counters.
  QObject::connect(&form->headerScanner(), &HeaderScanner::scanned, form.get(), [&] {
    ++deliveries;
    offThread += QThread::currentThread() != form->thread();
  });
  OpenRecordingFile(Small(200));
  EXPECT_EQ(deliveries, 0);  // nothing is handed over inside the opening
  WaitForScan(*form);
  EXPECT_GT(deliveries, 0);
  EXPECT_EQ(offThread, 0);
  ASSERT_EQ(form->scanResults().stamps().size(), 200u);
  // The player reads on where it was: the next frame loads as it would have.
  form->BitBtn5Click();
  EXPECT_EQ(ShownFrame(), 1);
}

// Looks at the scan from inside its own thread, through the hook, and at the player's descriptor
// from outside, before and after.
TEST_F(SliderMarksTest, TheScanReadsAtIdlePriorityThroughAHandleOfItsOwn) {
  SKIP_ON_WINDOWS("the reading priority and the process's descriptors are looked at as Linux shows them");
  ASSERT_FALSE(ThreadReadsAtIdlePriority());
  const std::string path = dir.file("VIDEO01.DAT");
  // Minus one means not measured yet. The values are written on the scan's thread and read on the
  // window's, so they are atomic.
  std::atomic<int> idleDuringScan{-1};
  std::atomic<int> handlesDuringScan{-1};
  // Set before the opening, since that starts the scan. The hook refers to locals of the test, so
  // the scan must have ended before they go out of scope.
  form->headerScanner().afterStretch = [&](std::uint32_t, const std::atomic<bool>&) {
    if (idleDuringScan.load() != -1) return;
    idleDuringScan = ThreadReadsAtIdlePriority();
    handlesDuringScan = DescriptorsOpenOn(path);
  };
  OpenRecordingFile(Small(200));
  // A duplicated descriptor shares its file offset with the original, so scanning through one
  // would move the player's place in the file. An unchanged offset at the end rules that out.
  const std::int64_t offsetAfterOpening = DescriptorOffset(state.recording.fd());
  WaitForScan(*form);
  ASSERT_EQ(form->scanResults().stamps().size(), 200u);
  EXPECT_EQ(idleDuringScan.load(), 1);
  EXPECT_FALSE(ThreadReadsAtIdlePriority());  // the window's own reads keep their priority
  // One handle is the player's and the other the scan's.
  EXPECT_EQ(handlesDuringScan.load(), 2);
  EXPECT_EQ(DescriptorsOpenOn(path), 1);  // the scan's handle is closed when it ends
  EXPECT_EQ(DescriptorOffset(state.recording.fd()), offsetAfterOpening);
}

// Puts four kinds of fault into one recording, finds each by its colour and hovers over the middle
// of what was found, so position, colour and wording are checked against one another.
TEST_F(SliderMarksTest, MarksSitWhereTheirBlocksAreAndSayWhatTheyAre) {
  RecordingSpec spec = Small(120);
  for (int i = 20; i <= 27; ++i) spec.damaged[i] = FrameDamage::WrongMagic;
  spec.numbersFrom = {{60, 200}};
  // The clock otherwise advances one second a frame, so a shift of -7201 makes the step from frame
  // 94 to 95 exactly -7200 seconds, the 2:00:00 expected below.
  spec.clockShiftFrom = {{95, -7201}};
  spec.damaged[40] = spec.damaged[41] = FrameDamage::NotJpeg;
  OpenRecordingFile(spec);
  WaitForScan(*form);
  // Neighbouring frames with the same fault make one run: eight damaged blocks and two undecodable
  // pictures count as one mark each.
  ASSERT_EQ(form->scanResults().marks().size(), 4u);

  struct Case {
    const char* description;
    MarkKind kind;
    int firstFrame, lastFrame;
    QString text;
  } cases[] = {
      {"a damaged run", MarkKind::Damaged, 20, 27, "frames 20–27: damaged blocks"},
      {"a frame-number gap", MarkKind::NumberJump, 60, 60, "frame number jumps from 59 to 200"},
      {"the clock going back", MarkKind::ClockBack, 95, 95, "clock goes back 2:00:00 at frame 95"},
      {"pictures that are not a JPEG", MarkKind::PictureUndecodable, 40, 41, "frames 40–41: the pictures do not decode"},
  };
  const auto columns = MarkColumns(SliderImage());
  ASSERT_EQ(columns.size(), 4u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ASSERT_EQ(columns.count(c.kind), 1u);
    ASSERT_EQ(columns.at(c.kind).size(), 1u);
    const auto [left, right] = columns.at(c.kind).front();
    const int middle = (left + right) / 2;
    const QString hover = form->controls().TrackBar1->hoverText(middle);
    // The line breaks on both sides make sure the mark's text is a whole line between the frame's
    // own lines and the legend, not part of a longer one.
    EXPECT_TRUE(hover.contains("\n" + c.text + "\n")) << hover.toStdString();
    EXPECT_TRUE(hover.endsWith("\n" + MarkLegend(c.kind))) << hover.toStdString();
    // At least a few pixels wide, where it can be seen and hit; a triangle's tip may
    // leave its last column empty.
    EXPECT_GE(right - left + 1, 6);
    // The frame the hover names at the mark is the mark's own, give or take a position.
    const int frame = hover.section('\n', 0, 0).section(' ', 1).toInt();
    // A position stands for two frames. Frame 95 has none of its own and lies between those of 94
    // and 96, so the match cannot be exact.
    EXPECT_GE(frame, c.firstFrame - 2);
    EXPECT_LE(frame, c.lastFrame + 2);
  }
  // Away from every mark the hover names the frame only, and over damage no number.
  const QString far = form->controls().TrackBar1->hoverText(ColumnOf(59));
  EXPECT_EQ(far.count('\n'), 2) << far.toStdString();
  // Numbers restart at 200 on frame 60, so frame 118 carries 200 + 58 = 258. The two line breaks
  // counted above leave room for frame, number and clock, and for no mark text.
  EXPECT_TRUE(far.startsWith("frame 118\nframe number 258\n")) << far.toStdString();
}

TEST_F(SliderMarksTest, ADroppedRecordingIsScannedAsAChosenOneIs) {
  RecordingSpec spec = Small(40);
  for (int i = 10; i <= 12; ++i) spec.damaged[i] = FrameDamage::WrongMagic;
  const std::string path = dir.file("DROPPED.DAT");
  ASSERT_TRUE(WriteRecording(path, spec));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  // A drop is preceded by an enter event, as in a real drag. Both events point to the same mime
  // data, which must outlive them.
  QDragEnterEvent enter(QPoint(320, 240), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &enter);
  QDropEvent drop(QPoint(320, 240), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &drop);
  QCoreApplication::processEvents();  // the opening runs once the drop has returned
  ASSERT_EQ(state.recordingPath, path);
  WaitForScan(*form);
  EXPECT_EQ(form->scanResults().stamps().size(), 40u);
  ASSERT_EQ(form->scanResults().marks().size(), 1u);
  EXPECT_EQ(form->scanResults().marks().front().kind, MarkKind::Damaged);
}

// Sends the help event that Qt sends when the pointer rests, then checks that the tip equals the
// hover text and that neither the slider nor the picture moved.
TEST_F(SliderMarksTest, ThePointerRestingOnTheSliderShowsTheTooltip) {
  RecordingSpec spec = Small(40);
  // With 40 frames the maximum is 20, so the middle of the slider is position 10, or frame 20,
  // where this jump is. The shift of 3600 plus the usual second gives 1:00:01.
  spec.clockShiftFrom = {{20, 3600}};
  OpenRecordingFile(spec);
  WaitForScan(*form);
  form->show();
  const int x = form->controls().TrackBar1->width() / 2;
  const QPoint at(x, form->controls().TrackBar1->height() / 2);
  QHelpEvent help(QEvent::ToolTip, at, form->controls().TrackBar1->mapToGlobal(at));
  QCoreApplication::sendEvent(form->controls().TrackBar1, &help);
  EXPECT_EQ(QToolTip::text(), form->controls().TrackBar1->hoverText(x));
  EXPECT_TRUE(QToolTip::text().contains("clock jumps forward 1:00:01 at frame 20")) << QToolTip::text().toStdString();
  // The tooltip belongs to the whole application, so it is not left standing for later tests.
  QToolTip::hideText();
  EXPECT_EQ(form->controls().TrackBar1->value(), 0);
  EXPECT_EQ(ShownFrame(), 0);
}

TEST_F(SliderMarksTest, ClickingTheSliderDoesWhatItDidWithoutMarks) {
  RecordingSpec spec = Small(60);
  // Damaging every second frame crowds the slider with marks. These are also the even frames its
  // positions load, so a drag that ends before the last position ends on a damaged one.
  for (int i = 0; i < 60; i += 2) spec.damaged[i] = FrameDamage::WrongMagic;
  const std::string path = OpenRecordingFile(spec);
  WaitForScan(*form);
  ASSERT_FALSE(form->scanResults().marks().empty());
  TempDir otherStart;
  const auto plain = OpenWindow(path, otherStart.path(), false);
  // A drag of the thumb from its place at the left to three quarters along.
  for (QSlider* slider : {static_cast<QSlider*>(form->controls().TrackBar1), static_cast<QSlider*>(plain->form->controls().TrackBar1)}) {
    // The drag starts and ends slightly above the slider's middle, and both windows get the same
    // points, so a difference can come only from the marks.
    const QPoint from(7, slider->height() / 2 - 4), to(slider->width() * 3 / 4, slider->height() / 2 - 4);
    auto send = [slider](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent e(type, at, slider->mapToGlobal(at), button, buttons, Qt::NoModifier);
      QCoreApplication::sendEvent(slider, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move is caused by no button, but the left one is reported as held, which makes it a drag.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // Guards the comparison below, which would hold just as well if neither thumb had moved.
  EXPECT_GT(form->controls().TrackBar1->value(), 0);
  EXPECT_EQ(form->controls().TrackBar1->value(), plain->form->controls().TrackBar1->value());
  EXPECT_EQ(form->controls().Label1->text(), plain->form->controls().Label1->text());
  EXPECT_EQ(Errors(), plain->prompts.errors);
}

TEST_F(SliderMarksTest, OpeningAnotherRecordingCancelsTheScanAndDropsItsResults) {
  // The first recording's scan is held after its first stretch, with that stretch (and
  // its damage) already on its way to the window.
  RecordingSpec first = Small(300);
  for (int i = 5; i <= 7; ++i) first.damaged[i] = FrameDamage::WrongMagic;
  std::promise<void> reached;
  std::atomic<int> held{0};
  HeaderScanner& scanner = form->headerScanner();
  scanner.afterStretch = [&](std::uint32_t, const std::atomic<bool>& stopped) {
    // The first call alone is held. A second one would set the promise again, which throws.
    if (held++ != 0) return;
    reached.set_value();
    while (!stopped) std::this_thread::yield();
  };
  OpenRecordingFile(first, "FIRST.DAT");
  // Blocks the window's thread without running its events, so the findings of the first stretch
  // stay undelivered when the next recording is opened.
  reached.get_future().wait();

  OpenRecordingFile(Small(50), "SECOND.DAT");
  WaitForScan(*form);
  // Stretches of the second only: the first's hold was let go by the cancel, and its
  // scan read nothing after it.
  EXPECT_EQ(form->scanResults().blockCount(), 50u);
  EXPECT_EQ(form->scanResults().stamps().size(), 50u);
  EXPECT_TRUE(form->scanResults().marks().empty());
  EXPECT_TRUE(MarkColumns(SliderImage()).empty());
  EXPECT_EQ(held.load(), 1);  // the second recording's only stretch is its last
}

// Holds the scan after its first stretch and closes the window at that moment, with findings still
// waiting to be delivered.
TEST_F(SliderMarksTest, ClosingTheWindowCancelsTheScan) {
  std::promise<void> reached;
  std::atomic<bool> once{false};
  HeaderScanner& scanner = form->headerScanner();
  scanner.afterStretch = [&](std::uint32_t, const std::atomic<bool>& stopped) {
    if (once.exchange(true)) return;
    reached.set_value();
    while (!stopped) std::this_thread::yield();
  };
  OpenRecordingFile(Small(300));
  reached.get_future().wait();
  form->close();
  // Checked before any event runs: the close itself must have ended the scan, not a later event.
  EXPECT_FALSE(scanner.scanning());
  // Gives a delivery that was still queued its chance to arrive, so the empty results below mean
  // it was dropped.
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->scanResults().stamps().empty());
}

TEST_F(SliderMarksTest, AFilePutInTheRecordingsPlaceIsNotScanned) {
  SKIP_ON_WINDOWS("no one may rename over a file the player holds");
  const std::string path = OpenRecordingFile(Small(60));
  WaitForScan(*form);
  ASSERT_EQ(form->scanResults().stamps().size(), 60u);
  // Another recording renamed over the open one's name: the player still reads its own.
  RecordingSpec other = Small(60);
  for (int i = 0; i < 60; ++i) other.damaged[i] = FrameDamage::WrongMagic;
  const std::string swapped = dir.file("OTHER.DAT");
  ASSERT_TRUE(WriteRecording(swapped, other));
  // On Linux an open descriptor stays with its file after another is renamed over the name. From
  // here the path leads to the new file while the player holds the old one.
  ASSERT_EQ(std::rename(swapped.c_str(), path.c_str()), 0);

  HeaderScanner& scanner = form->headerScanner();
  // Clears the stamps of the first scan; otherwise the 60 from the opening would still be there,
  // and nothing could be told from them.
  form->scanResults().reset(60);
  // The player's descriptor lets the scanner see that the path now names a different file, in
  // which case it delivers nothing.
  scanner.start(path, 60, state.recording.fd());
  WaitForScan(*form);
  EXPECT_TRUE(form->scanResults().stamps().empty());
  EXPECT_TRUE(form->scanResults().marks().empty());
  // Without the player's descriptor to compare with, the new file is what is read.
  form->scanResults().reset(60);
  scanner.start(path, 60);
  WaitForScan(*form);
  // Sixty damaged frames in a row make a single run, which proves that the new file was read this
  // time.
  EXPECT_EQ(form->scanResults().marks().size(), 1u);
}

TEST_F(SliderMarksTest, ARecordingCutShortDuringTheScanEndsItAtTheCut) {
  SKIP_ON_WINDOWS("no one may cut a file the player holds");
  const std::string path = dir.file("VIDEO01.DAT");
  HeaderScanner& scanner = form->headerScanner();
  std::atomic<bool> cut{false};
  scanner.afterStretch = [&](std::uint32_t, const std::atomic<bool>&) {
    if (cut.exchange(true)) return;
    std::error_code error;
    // Cuts at the start of block 100, so blocks 0 to 99 stay whole. The first stretch must not
    // reach past them, or more than 100 stamps would arrive. The error code keeps a failure from
    // throwing on the scan's thread.
    std::filesystem::resize_file(path, FrameBlockOffset(100), error);
    if (error) ADD_FAILURE() << "cannot cut: " << error.message();
  };
  OpenRecordingFile(Small(200));
  WaitForScan(*form);
  EXPECT_EQ(form->scanResults().stamps().size(), 100u);
  // The missing blocks are not reported as damage; the findings just stop at the cut.
  EXPECT_TRUE(form->scanResults().marks().empty());
  // Past the cut the hover knows the frame's place only.
  EXPECT_EQ(form->controls().TrackBar1->hoverText(ColumnOf(99)), "frame 198");
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(prompts.informations.empty());
}

// Follows the results through three states: nothing opened yet, a dialog dismissed, and an opening
// that fails. Only the last one clears what an earlier scan found.
TEST_F(SliderMarksTest, NoRecordingNoHoverAndAFailedOpeningForgetsTheLastScan) {
  EXPECT_TRUE(form->controls().TrackBar1->hoverText(100).isEmpty());
  RecordingSpec spec = Small(10);
  spec.damaged[3] = FrameDamage::WrongMagic;
  OpenRecordingFile(spec);
  WaitForScan(*form);
  ASSERT_FALSE(form->scanResults().marks().empty());

  // Cancelling the dialog keeps the recording and its marks.
  prompts.files.push_back("");
  form->BitBtn1Click();
  EXPECT_FALSE(form->scanResults().marks().empty());

  prompts.files.push_back(dir.file("nothing-here.dat"));
  form->BitBtn1Click();
  EXPECT_EQ(Errors(), std::vector<std::string>{"file error!"});
  EXPECT_FALSE(form->headerScanner().scanning());
  EXPECT_TRUE(form->scanResults().marks().empty());
  // The slider is back to how it was before the first opening, with no text at a place that would
  // otherwise name a frame.
  EXPECT_TRUE(form->controls().TrackBar1->hoverText(100).isEmpty());
  EXPECT_TRUE(MarkColumns(SliderImage()).empty());
}

TEST(SliderMarkTexts, EveryKindHasItsText) {
  struct Case {
    const char* description;
    // The fields after the kind are first and last frame, the numbers before and after a jump, and
    // the clock's step in seconds. Those left out are zero.
    MarkRun run;
    QString text;
  } cases[] = {
      {"one damaged block", {MarkKind::Damaged, 1200, 1200}, "frame 1200: damaged block"},
      {"damaged blocks", {MarkKind::Damaged, 1200, 1260}, "frames 1200–1260: damaged blocks"},
      {"a gap", {MarkKind::NumberJump, 5000, 5000, 4998, 5012}, "frame number jumps from 4998 to 5012"},
      {"numbers out of order", {MarkKind::NumberJump, 10, 12, 9, 100}, "frames 10–12: frame numbers out of sequence"},
      {"clock back", {MarkKind::ClockBack, 7433, 7433, 0, 0, 7200}, "clock goes back 2:00:00 at frame 7433"},
      {"clock forward", {MarkKind::ClockJump, 8, 8, 0, 0, 90061}, "clock jumps forward 25:01:01 at frame 8"},
      {"clock out of order", {MarkKind::ClockBack, 8, 9, 0, 0, 5}, "frames 8–9: clock out of sequence"},
      {"one picture past its block",
       {MarkKind::LengthPastBlock, 77, 77},
       "frame 77: picture length runs past its block"},
      {"pictures past their blocks",
       {MarkKind::LengthPastBlock, 77, 80},
       "frames 77–80: picture lengths run past their blocks"},
      {"one picture that does not decode", {MarkKind::PictureUndecodable, 5, 5}, "frame 5: the picture does not decode"},
      {"pictures that do not decode",
       {MarkKind::PictureUndecodable, 5, 9},
       "frames 5–9: the pictures do not decode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Runs of several frames name no numbers or times, even when the run carries them, as with 9
    // and 100 for frames 10 to 12. Hours are not folded into days: 90061 seconds is 25:01:01.
    EXPECT_EQ(MarkText(c.run), c.text);
  }
  // Every row has both forms.
  const SliderHintTextTable& t = SliderHintTexts();
  // The rows are listed by hand, so a row added to the table has to be added here to be checked.
  for (const TextRow* row :
       {&t.frame, &t.frameNumber, &t.damagedBlock, &t.damagedBlocks, &t.numberJump, &t.numberJumps, &t.clockBack,
        &t.clockForward, &t.clockJumps, &t.lengthPastBlock, &t.lengthPastBlocks, &t.pastEnd, &t.legendDamaged,
        &t.legendNumberJump, &t.legendClockBack, &t.legendClockJump, &t.legendLengthPastBlock,
        &t.pictureUndecodable, &t.picturesUndecodable, &t.legendPictureUndecodable}) {
    EXPECT_GT(std::strlen(row->chinese), 0u);
    // Equal texts would mean that a row was left untranslated.
    EXPECT_STRNE(row->chinese, row->english);
  }
  // Each kind has a legend of its own, and only damage says the frame does not show.
  std::set<QString> legends;
  for (const MarkKind kind : kEveryKind) {
    legends.insert(MarkLegend(kind));
    EXPECT_EQ(MarkLegend(kind).contains("does not show"), kind == MarkKind::Damaged);
  }
  // A set keeps equal texts once, so two kinds sharing a legend would make it smaller than the
  // list of kinds.
  EXPECT_EQ(legends.size(), std::size(kEveryKind));
}

// The maximum is half the frame count, rounded down: 41 and 40 frames both give 20, which is frame
// 40. That is the last frame in the first case and one past the end in the second.
TEST_F(SliderMarksTest, TheHoverAtEitherEndTellsWhatTheThumbThereLoads) {
  struct Case {
    const char* description;
    int frames;
    QString left, right;
  } cases[] = {
      {"an odd count: the last position is the last frame", 41, "frame 0\nframe number 0\n2010/04/02 15:30:12",
       "frame 40\nframe number 40\n2010/04/02 15:30:52"},
      {"an even count: the last position is one past the end", 40, "frame 0\nframe number 0\n2010/04/02 15:30:12",
       "frame 40: past the end, the last frame is 39"},
      {"one frame: a single position", 1, "frame 0\nframe number 0\n2010/04/02 15:30:12",
       "frame 0\nframe number 0\n2010/04/02 15:30:12"},
      {"two frames", 2, "frame 0\nframe number 0\n2010/04/02 15:30:12", "frame 2: past the end, the last frame is 1"},
      {"three frames", 3, "frame 0\nframe number 0\n2010/04/02 15:30:12",
       "frame 2\nframe number 2\n2010/04/02 15:30:14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    OpenRecordingFile(Small(c.frames), "ENDS" + std::to_string(c.frames) + ".DAT");
    WaitForScan(*form);
    EXPECT_EQ(form->controls().TrackBar1->hoverText(0), c.left);
    EXPECT_EQ(form->controls().TrackBar1->hoverText(form->controls().TrackBar1->width() - 1), c.right);
    // What the hover says is what moving the thumb there loads: that frame, or past the
    // end nothing new.
    form->controls().TrackBar1->setValue(form->controls().TrackBar1->maximum());
    const bool past = c.right.contains("past the end");
    EXPECT_EQ(state.CurrentFrame, 2 * form->controls().TrackBar1->maximum());
    // CurrentFrame follows the thumb even past the end, while the picture stays on the frame
    // loaded before, here frame 0.
    EXPECT_EQ(ShownFrame(), past ? 0 : 2 * form->controls().TrackBar1->maximum());
    form->controls().TrackBar1->setValue(0);
  }
  EXPECT_TRUE(Errors().empty());
}

// Clicks at the mark strip's height, where a mark takes the click, and then on the groove, where
// the slider does.
TEST_F(SliderMarksTest, AClickOnAMarkShowsTheFirstFrameOfItsRun) {
  RecordingSpec spec = Small(120);
  spec.clockShiftFrom = {{61, 3600}};
  for (int i = 85; i <= 90; ++i) spec.damaged[i] = FrameDamage::LengthPastBlock;
  OpenRecordingFile(spec);
  WaitForScan(*form);
  const auto columns = MarkColumns(SliderImage());
  ASSERT_EQ(columns.count(MarkKind::ClockJump), 1u);
  ASSERT_EQ(columns.count(MarkKind::LengthPastBlock), 1u);
  const SliderTrack track = form->controls().TrackBar1->markTrack();
  const int y = (track.stripTop + track.stripBottom) / 2;
  struct Case {
    const char* description;
    MarkKind kind;
    int frame;
  } cases[] = {
      {"a clock jump at an odd frame, which the slider alone cannot reach", MarkKind::ClockJump, 61},
      {"a run of pictures past their blocks, from its first", MarkKind::LengthPastBlock, 85},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const auto [left, right] = columns.at(c.kind).front();
    // Both outer columns and the middle must lead to the same frame, however wide the mark is
    // drawn.
    for (const int x : {left, (left + right) / 2, right}) {
      // Steps to the next frame, so each click has to bring the picture back and cannot pass
      // because the frame was already there.
      form->BitBtn5Click();  // somewhere else first
      ASSERT_NE(ShownFrame(), c.frame);
      ClickSlider(QPoint(x, y));
      EXPECT_EQ(state.CurrentFrame, c.frame);
      EXPECT_EQ(ShownFrame(), c.frame);
      // Frame 61 puts the thumb on 61 / 2 = 30, the position of frame 60. Moving the thumb must
      // not load that frame in place of 61.
      EXPECT_EQ(form->controls().TrackBar1->value(), c.frame / 2);
    }
  }
  // On the groove the slider pages as it always did.
  const int before = form->controls().TrackBar1->value();
  ClickSlider(QPoint(form->controls().TrackBar1->width() - 3, track.groove.center().y()));
  EXPECT_EQ(form->controls().TrackBar1->value(), before + form->controls().TrackBar1->pageStep());
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
