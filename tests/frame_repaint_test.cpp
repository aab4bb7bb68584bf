// What a frame's load repaints on a shown window: only what changed, and afterwards
// the window looks exactly as a repaint of all of it draws it.

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "tests/window_fixture.h"

namespace {

// Counts the paint and layout events each watched widget gets, with the region painted.
class EventLog : public QObject {
 public:
  struct Seen {
    int paints = 0;
    QRegion painted;
    int layoutRequests = 0;
  };
  std::map<QObject*, Seen> seen;

  void watch(QWidget* widget) { widget->installEventFilter(this); }
  void clear() { seen.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++seen[watched].paints;
      seen[watched].painted += static_cast<QPaintEvent*>(event)->region();
    } else if (event->type() == QEvent::LayoutRequest) {
      ++seen[watched].layoutRequests;
    }
    return false;
  }
};

class FrameRepaintTest : public ShownWindowTest {
 protected:
  // A recording of `blocks` blocks with pictures only in the first and last ten; the
  // blocks between are holes, shown as damaged. Its slider has more positions than
  // pixel columns.
  std::string WriteLongRecording(std::uint32_t blocks) {
    const std::string path = PathApart("LONG.DAT");
    RecordingSpec spec = SmallRecordingSpec(10);
    EXPECT_TRUE(WriteRecording(path, spec));
    std::fstream file(std::filesystem::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
    for (std::uint32_t i = blocks - 10; i < blocks; ++i) {
      const auto picture = EncodeTestPicture(static_cast<int>(i), 160, 120, 85, 4);
      const FrameBlock block = MakeFrameBlock(TestFrameHeader(spec, static_cast<int>(i), picture.size()), picture);
      file.seekp(static_cast<std::streamoff>(FrameBlockOffset(i)));
      file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
    file.close();
    EXPECT_TRUE(file) << "the long recording not written";
    return path;
  }

  void OpenLong(std::uint32_t blocks) {
    prompts.files.push_back(WriteLongRecording(blocks));
    form->BitBtn1Click();
    WaitForScan(*form);
    QCoreApplication::processEvents();
  }

  // Where `widget` lies in the window's own pixels.
  QRect InWindow(QWidget* widget) const { return QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size()); }

  // The rectangles of `widgets` as the window's backing store holds them now, against
  // the same drawn afresh; describes the first that differs.
  std::string StaleParts(std::initializer_list<QWidget*> widgets) {
    QCoreApplication::processEvents();
    const QImage shown = form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size()) return "the window's backing store is not the window's size";
    for (QWidget* widget : widgets) {
      const QRect r = InWindow(widget);
      if (shown.copy(r) != fresh.copy(r)) return widget->objectName().toStdString() + " shows stale pixels";
    }
    return "";
  }
};

TEST_F(FrameRepaintTest, AfterEachLoadTheWindowShowsWhatARepaintOfAllOfItDraws) {
  form->controls().TrackBar1->setObjectName("the position slider");
  form->controls().Panel2->setObjectName("the frame texts' panel");
  const struct {
    const char* description;
    bool longRecording;
    std::function<void(TForm1&)> act;
  } cases[] = {
      {"a step on: thumb, selection and texts move on", false, [](TForm1& f) { f.BitBtn5Click(); }},
      {"a step back: the selection gets shorter", false, [](TForm1& f) { f.BitBtn4Click(); }},
      {"a jump back to frame 1", false, [](TForm1& f) { f.controls().MaskEdit1->setText("0000001"); }},
      {"a step past the last frame", false, [](TForm1& f) { f.BitBtn5Click(); }},
      {"a jump to the end of a long recording", true, [](TForm1& f) { f.controls().MaskEdit1->setText("0003992"); }},
      {"a step on a long recording: the thumb stays or moves a pixel", true, [](TForm1& f) { f.BitBtn5Click(); }},
      {"a step back on a long recording", true, [](TForm1& f) { f.BitBtn4Click(); }},
      {"a jump into the holes: the thumb moves, the selection stays", true,
       [](TForm1& f) { f.controls().MaskEdit1->setText("0002000"); }},
      {"a jump back to the start of a long recording", true,
       [](TForm1& f) { f.controls().MaskEdit1->setText("0000003"); }},
  };
  OpenRecordingFile(SmallRecordingSpec(9));
  ASSERT_EQ(StaleParts({form->controls().TrackBar1, form->controls().Panel2}), "");
  bool longOpen = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    if (c.longRecording && !longOpen) {
      OpenLong(4000);
      longOpen = true;
    }
    // Several times, so each step starts from a window the one before drew in part.
    for (int i = 0; i < 3; ++i) {
      c.act(*form);
      EXPECT_EQ(StaleParts({form->controls().TrackBar1, form->controls().Panel2}), "") << "after " << i + 1;
    }
  }
}

TEST_F(FrameRepaintTest, AStepRepaintsOnlyWhatItChangesAndLaysNothingOut) {
  OpenLong(4000);
  form->controls().MaskEdit1->setText("0003990");
  QCoreApplication::processEvents();
  EventLog log;
  for (QWidget* w : {static_cast<QWidget*>(form->controls().TrackBar1), static_cast<QWidget*>(form->controls().Panel2),
                     form->centralWidget(), static_cast<QWidget*>(form->controls().Label1),
                     static_cast<QWidget*>(form->controls().Label2)}) {
    log.watch(w);
  }
  const QRect whole = form->controls().TrackBar1->rect();
  int stillSteps = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    log.clear();
    const int thumbBefore =
        form->controls().TrackBar1->markTrack().from +
        QStyle::sliderPositionFromValue(0, form->controls().TrackBar1->maximum(), form->controls().TrackBar1->value(),
                                        form->controls().TrackBar1->markTrack().span);
    form->BitBtn5Click();
    QCoreApplication::processEvents();
    const int thumbAfter =
        form->controls().TrackBar1->markTrack().from +
        QStyle::sliderPositionFromValue(0, form->controls().TrackBar1->maximum(), form->controls().TrackBar1->value(),
                                        form->controls().TrackBar1->markTrack().span);
    const EventLog::Seen slider = log.seen[form->controls().TrackBar1];
    if (thumbBefore == thumbAfter) {
      ++stillSteps;
      EXPECT_EQ(slider.paints, 0) << "the slider repainted though nothing of it moved";
    } else {
      EXPECT_LT(slider.painted.boundingRect().width(), whole.width() / 4) << "more than the thumb's places";
    }
    EXPECT_EQ(log.seen[form->controls().Label1].paints, 1) << "the new frame number not shown, or shown twice";
    // The frames are a second apart on one day: the time changes, the date does not.
    EXPECT_EQ(log.seen[form->controls().Label2].paints, 0) << "the unchanged date repainted with the time";
    EXPECT_EQ(log.seen[form->controls().Panel2].layoutRequests, 0) << "a new text laid the panel out again";
    EXPECT_EQ(log.seen[form->centralWidget()].layoutRequests, 0) << "a new text laid the window out again";
  }
  // 4,000 blocks on a slider a few hundred columns wide: most steps leave the thumb where it is.
  EXPECT_GT(stillSteps, 0);
}

}  // namespace
