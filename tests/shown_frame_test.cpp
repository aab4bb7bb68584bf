// What the screen says about the frame it is on: a band on a picture that is not the
// shown frame's, the dimming and the accessible description that go with it, a capture
// of a picture that does not decode, and where the frame lies in the file.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "picture/jpeg_decoder.h"
#include "player/picture_widget.h"
#include "player/selection_slider.h"
#include "player/slider_marks.h"
#include "recording/frame_loader.h"
#include "recording/header_scan.h"
#include "texts/shown_frame_texts.h"
#include "tests/window_fixture.h"

namespace {

int Brightness(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p); }

class ShownFrameTest : public WindowTest {
 protected:
  // Twelve frames: 3 and 9 hold letters where their pictures should be, 6 has a damaged
  // header, 7 a length no block holds.
  static RecordingSpec Damaged() {
    RecordingSpec spec = SmallRecordingSpec(12);
    spec.damaged = {{3, FrameDamage::NotJpeg},
                    {6, FrameDamage::WrongMagic},
                    {7, FrameDamage::LengthAboveBuffer},
                    {9, FrameDamage::NotJpeg}};
    return spec;
  }

  QString BandText() const { return form->stalePictureBand().text(); }
  PictureWidget* Picture() const { return form->controls().Image1; }

  // The brightest pixel of the picture's lower half, below the band: its column and row,
  // and its brightness as the picture holds it and as the screen shows it.
  struct Sample {
    int held = 0;
    int painted = 0;
  };
  Sample BrightestLowerPixel() const {
    const ::Picture& held = Picture()->picture();
    const QImage painted = Picture()->grab().toImage();
    Sample best;
    for (int y = held.height / 2; y < held.height; y += 7) {
      for (int x = 0; x < held.width; x += 7) {
        const int b = Brightness(held.pixels[static_cast<std::size_t>(y) * held.width + x]);
        if (b > best.held) best = {b, Brightness(painted.pixel(x, y))};
      }
    }
    return best;
  }

  // Says what a user sees: the band's words, the description, the dimming.
  void ExpectStale(const QString& words) {
    EXPECT_EQ(BandText().toStdString(), words.toStdString());
    EXPECT_EQ(Picture()->accessibleDescription().toStdString(), words.toStdString());
    EXPECT_EQ(Picture()->dimmed(), !words.isEmpty());
    const Sample s = BrightestLowerPixel();
    ASSERT_GT(s.held, 150);
    if (words.isEmpty()) {
      EXPECT_EQ(s.painted, s.held);
    } else {
      EXPECT_LT(s.painted * 2, s.held) << "the picture is not dimmed";
    }
  }

};

// Types `digits` into the GoTo field from its start, as a user does.
void TypeJump(TForm1& form, const char* digits) {
  QLineEdit* field = form.controls().MaskEdit1;
  field->setFocus();
  field->setCursorPosition(0);
  QTest::keyClicks(field, digits);
}

QString Undecodable(int frame, const QString& instead) {
  return Text(ShownFrameTexts().pictureUndecodable).arg(frame).arg(instead);
}
QString HeaderDamaged(int frame, const QString& instead) {
  return Text(ShownFrameTexts().headerDamaged).arg(frame).arg(instead);
}
QString PictureOf(int frame) { return Text(ShownFrameTexts().pictureOfFrame).arg(frame); }

TEST_F(ShownFrameTest, EveryWayOntoAFrameWhosePictureIsNotShownSaysSo) {
  OpenRecordingFile(Damaged());
  struct Case {
    const char* description;
    // Shown first, reached as a user gets there: a jump to the first, then steps.
    std::vector<std::uint32_t> before;
    std::function<void(TForm1&)> act;
    int frameNumberShown;
    QString band;
  } cases[] = {
      {"a step onto letters", {2}, [](TForm1& f) { f.BitBtn5Click(); }, 3, Undecodable(3, PictureOf(2))},
      {"a step off them onto a good frame", {2, 3}, [](TForm1& f) { f.BitBtn5Click(); }, 4, QString()},
      {"a step back onto them", {4}, [](TForm1& f) { f.BitBtn4Click(); }, 3, Undecodable(3, PictureOf(4))},
      // A jump moves the live slider first, which loads the even frame below.
      {"the GoTo field typed", {0}, [](TForm1& f) { TypeJump(f, "0000009"); }, 9, Undecodable(9, PictureOf(8))},
      {"the slider moved onto a damaged header", {4},
       [](TForm1& f) { f.controls().TrackBar1->setValue(3); }, 4, HeaderDamaged(6, PictureOf(4))},
      {"from one damaged header onto another: the number and picture are still frame 5's", {5, 6},
       [](TForm1& f) { f.BitBtn5Click(); }, 5, HeaderDamaged(7, PictureOf(5))},
      {"from a damaged header onto letters", {5, 6, 7, 8},
       [](TForm1& f) { f.BitBtn5Click(); }, 9, Undecodable(9, PictureOf(8))},
      {"a jump from letters onto a good frame", {8, 9}, [](TForm1& f) { f.jumpTo(11); }, 11,
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    form->jumpTo(c.before.front());
    for (std::size_t i = 1; i < c.before.size(); ++i) form->BitBtn5Click();
    ASSERT_EQ(state.CurrentFrame, c.before.back());
    c.act(*form);
    EXPECT_EQ(ShownFrame(), c.frameNumberShown);
    ExpectStale(c.band);
  }
}

TEST_F(ShownFrameTest, ARecordingWhoseFirstPictureDoesNotDecodeSaysThePictureIsNotItsOwn) {
  RecordingSpec spec = SmallRecordingSpec(4);
  spec.damaged = {{0, FrameDamage::NotJpeg}};
  OpenRecordingFile(spec);
  ExpectStale(Undecodable(0, Text(ShownFrameTexts().pictureOfNoFrame)));
  form->BitBtn5Click();
  ExpectStale(QString());
  // A clean recording opened after it shows no band.
  form->BitBtn4Click();
  ASSERT_FALSE(BandText().isEmpty());
  OpenRecordingFile(SmallRecordingSpec(3), "CLEAN.DAT");
  ExpectStale(QString());
}

TEST_F(ShownFrameTest, FullScreenShowsTheBandAcrossTheWholePicture) {
  OpenRecordingFile(Damaged());
  form->show();
  form->jumpTo(2);
  form->BitBtn5Click();
  form->fullScreen().toggle();
  QCoreApplication::processEvents();
  ASSERT_TRUE(form->fullScreen().active());
  QLabel* band = form->stalePictureBand().band();
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(band->width(), Picture()->width());
  EXPECT_GT(Picture()->width(), 640);
  EXPECT_EQ(band->text(), Undecodable(3, PictureOf(2)));
  form->BitBtn5Click();
  EXPECT_FALSE(band->isVisible());
  EXPECT_FALSE(Picture()->dimmed());
  form->BitBtn4Click();
  EXPECT_TRUE(band->isVisible());
  form->fullScreen().toggle();
  QCoreApplication::processEvents();
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(band->width(), 640);
}

TEST_F(ShownFrameTest, TheSliderMarksPicturesThatDoNotDecodeAsAKindOfTheirOwn) {
  OpenRecordingFile(Damaged());
  WaitForScan(*form);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> undecodable;
  for (const MarkRun& run : form->scanResults().marks()) {
    if (run.kind == MarkKind::PictureUndecodable) undecodable.push_back({run.first, run.last});
  }
  EXPECT_EQ(undecodable, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 3}, {9, 9}}));
  // Resting on frame 3's mark names it and its kind.
  const SliderTrack track = form->controls().TrackBar1->markTrack();
  const int x = track.from + static_cast<int>(3LL * track.span / (2LL * track.maximum));
  const QString hover = form->controls().TrackBar1->hoverText(x);
  EXPECT_TRUE(hover.contains("frame 3: the picture does not decode")) << hover.toStdString();
  EXPECT_TRUE(hover.contains(MarkLegend(MarkKind::PictureUndecodable))) << hover.toStdString();
}

TEST_F(ShownFrameTest, ACaptureOfAPictureThatDoesNotDecodeIsNeverCalledAPicture) {
  const std::string path = OpenRecordingFile(Damaged());
  const std::vector<std::uint8_t> recording = ReadFileBytes(path);
  const std::string captureDir = state.paths.CaptureDir;
  auto files = [&captureDir](const std::string& extension) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::u8path(captureDir))) {
      if (e.path().extension() == extension) found.push_back(e.path().u8string());
    }
    return found;
  };
  form->jumpTo(2);
  form->BitBtn5Click();
  form->BitBtn3Click();
  // No picture: said in an error box naming where its bytes went, as they were recorded.
  ASSERT_EQ(files(".jpg").size(), 0u);
  ASSERT_EQ(files(".bin").size(), 1u);
  const std::string kept = files(".bin").front();
  EXPECT_EQ(ReadFileBytes(kept), PictureBytes(recording, 3));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(QString::fromStdString(Errors().front()),
            Text(ShownFrameTexts().captureNotPicture).arg(PathToQt(kept)));
  EXPECT_TRUE(prompts.notices.empty());

  // On a good frame a capture is a picture again, with the first capture's notice.
  form->BitBtn5Click();
  form->BitBtn3Click();
  ASSERT_EQ(files(".jpg").size(), 1u);
  EXPECT_EQ(prompts.notices.size(), 1u);
  // At a damaged header the picture shown, frame 4's, is what is saved, and it decodes.
  form->jumpTo(4);
  form->BitBtn5Click();
  form->BitBtn5Click();
  ASSERT_EQ(state.loadedShows, FrameShows::HeaderDamaged);
  form->BitBtn3Click();
  const auto pictures = files(".jpg");
  ASSERT_EQ(pictures.size(), 2u);
  ::Picture decoded;
  for (const std::string& p : pictures) {
    const auto bytes = ReadFileBytes(p);
    EXPECT_TRUE(DecodeJpeg(bytes.data(), bytes.size(), decoded)) << p;
  }
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(ShownFrameTest, AFrameThatCannotBeReadSaysSo) {
  SKIP_ON_WINDOWS("the recording open in the player cannot be cut");
  const std::string path = OpenRecordingFile(Damaged());
  form->jumpTo(4);
  std::filesystem::resize_file(std::filesystem::u8path(path), 8 * kFrameBlockSize);
  form->jumpTo(10);
  ExpectStale(Text(ShownFrameTexts().readFailed).arg(10).arg(PictureOf(4)));
}

}  // namespace

namespace {

QString Position(int frame, int count) { return Text(ShownFrameTexts().framePosition).arg(frame).arg(count); }

TEST_F(ShownFrameTest, TheFrameTheScreenIsOnIsCountedAsTheGoToFieldCountsIt) {
  const std::string path = OpenRecordingFile(Damaged());
  QLabel* position = form->controls().positionLabel;
  EXPECT_EQ(position->text(), Position(0, 12));
  struct Case {
    const char* description;
    std::function<void(TForm1&)> act;
    int frame;
  } cases[] = {
      {"a step forward", [](TForm1& f) { f.BitBtn5Click(); }, 1},
      {"the slider onto a damaged header: the screen is there, whatever it still shows",
       [](TForm1& f) { f.controls().TrackBar1->setValue(3); }, 6},
      {"the GoTo field typed", [](TForm1& f) { TypeJump(f, "0000009"); }, 9},
      // A jump onto a picture that does not decode is not taken as the position (the
      // GoTo field's rule), so a step counts from frame 8, which the slider loaded.
      {"a step back", [](TForm1& f) { f.BitBtn4Click(); }, 7},
      {"a jump to the last frame", [](TForm1& f) { f.jumpTo(11); }, 11},
      {"a step past the end shows nothing new", [](TForm1& f) { f.BitBtn5Click(); }, 11},
      {"a jump to the first", [](TForm1& f) { f.jumpTo(0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    c.act(*form);
    EXPECT_EQ(position->text().toStdString(), Position(c.frame, 12).toStdString());
  }
  // The slider's hover at the thumb counts the same way.
  form->jumpTo(4);
  EXPECT_EQ(position->text(), Position(4, 12));
  const SliderTrack track = form->controls().TrackBar1->markTrack();
  const int thumb = track.from + QStyle::sliderPositionFromValue(0, track.maximum, 2, track.span);
  const QString hover = form->controls().TrackBar1->hoverText(thumb);
  EXPECT_EQ(hover.section(QLatin1Char('\n'), 0, 0), "frame 4") << hover.toStdString();

  // The file's name beside it, the whole path in its tooltip; the title stays the program's.
  EXPECT_EQ(form->controls().fileNameLabel->text(), "File: VIDEO01.DAT");
  EXPECT_EQ(form->controls().fileNameLabel->toolTip(), PathToQt(path));
  EXPECT_EQ(form->windowTitle(), "Vantrel Player");
}

TEST_F(ShownFrameTest, ALongFileNameKeepsItsStartAndEndInView) {
  const std::string name = std::string("RECORDED_AT_THE_NORTH_GATE_FROM_THE_SECOND_CAMERA_ON_THE_LEFT_") + "END.DAT";
  const std::string path = OpenRecordingFile(SmallRecordingSpec(3), name);
  QLabel* label = form->controls().fileNameLabel;
  EXPECT_TRUE(label->text().startsWith("File: RECORDED")) << label->text().toStdString();
  EXPECT_TRUE(label->text().endsWith("END.DAT")) << label->text().toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  EXPECT_EQ(label->toolTip(), PathToQt(path));
  EXPECT_EQ(form->controls().positionLabel->text(), Position(0, 3));
}

TEST_F(ShownFrameTest, BeforeAnyRecordingNeitherLabelSaysAnything) {
  EXPECT_TRUE(form->controls().fileNameLabel->text().isEmpty());
  EXPECT_TRUE(form->controls().positionLabel->text().isEmpty());
  EXPECT_TRUE(BandText().isEmpty());
  EXPECT_FALSE(Picture()->dimmed());
}

}  // namespace
