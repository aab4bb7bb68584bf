// Values in the window's fixed-size labels, rendered with the window's real fonts: the
// widest each label can be given shows whole, never cut at an edge.

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <climits>
#include <functional>

#include "look/window_look.h"
#include "player/label_fit.h"
#include "recording/recording_format.h"
#include "tests/window_fixture.h"

namespace {

FrameHeader WidestFields() {
  FrameHeader h;
  h.year = h.month = h.day = h.hour = h.minute = h.second = 255;
  return h;
}

// The first and last columns of `image` that hold anything but `background`.
std::pair<int, int> InkColumns(const QImage& image, QRgb background) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixel(x, y) != background) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

// The same of `label` as drawn.
std::pair<int, int> InkColumns(QLabel* label) {
  return InkColumns(label->grab().toImage().convertToFormat(QImage::Format_RGB32),
                    label->palette().color(QPalette::Window).rgb());
}

// How many columns `text` covers drawn in `font` with room to spare on every side.
int FreeInkWidth(const QString& text, const QFont& font) {
  QImage image(QFontMetrics(font).horizontalAdvance(text) + 40, QFontMetrics(font).height() + 20, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(20, 10 + QFontMetrics(font).ascent(), text);
  painter.end();
  const auto [first, last] = InkColumns(image, QColor(Qt::black).rgb());
  return last - first + 1;
}

TEST_F(WindowTest, TheWidestValuesShowWholeInTheirLabels) {
  struct Case {
    const char* description;
    std::function<QLabel*(TForm1&)> label;
    std::function<void(TForm1&, const std::string&)> show;
    std::string text;
  } cases[] = {
      {"the lowest frame number, with its sign", [](TForm1& f) { return f.controls().Label1; },
       [](TForm1& f, const std::string& t) { f.setFrameNumberText(t); }, std::to_string(INT32_MIN)},
      {"the widest date", [](TForm1& f) { return f.controls().Label2; }, [](TForm1& f, const std::string& t) { f.setDateText(t); },
       DateText(WidestFields())},
      {"the widest time", [](TForm1& f) { return f.controls().Label3; }, [](TForm1& f, const std::string& t) { f.setTimeText(t); },
       TimeText(WidestFields())},
      {"the lowest last frame from the index", [](TForm1& f) { return f.controls().Label4; },
       [](TForm1& f, const std::string& t) { f.setLastFrameText(t); }, std::to_string(INT32_MIN)},
      {"the largest total", [](TForm1& f) { return f.controls().Label5; },
       [](TForm1& f, const std::string& t) { f.setTotalText(t); }, std::to_string(UINT32_MAX)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    QLabel* label = c.label(*form);
    const QFont design = label->font();
    ASSERT_EQ(QFontInfo(design).family(), kWindowFamily) << "measured with another font than the window's";
#ifndef _WIN32
    // The design font does not hold these: the label has to do something about it.
    // (Windows draws the family a little narrower, so there some may fit already.)
    ASSERT_GT(QFontMetrics(design).horizontalAdvance(QString::fromStdString(c.text)), label->contentsRect().width());
#endif
    c.show(*form, c.text);
    EXPECT_EQ(label->text().toStdString(), c.text) << "not shown whole";
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(QFontInfo(label->font()).family(), kWindowFamily);
    EXPECT_TRUE(label->font().bold());
    EXPECT_GE(label->font().pixelSize(), design.pixelSize() / 2);
    const auto [first, last] = InkColumns(label);
    EXPECT_GT(first, 0) << "text cut at the left edge";
    EXPECT_LT(last, label->width());
    // As wide as the same text drawn where nothing can cut it.
    EXPECT_NEAR(last - first + 1, FreeInkWidth(label->text(), label->font()), 1) << "text cut at an edge";
  }
}

TEST_F(WindowTest, OrdinaryValuesKeepTheDesignFont) {
  OpenRecordingFile(SmallRecordingSpec(3));
  form->BitBtn5Click();
  for (QLabel* label : {form->controls().Label1, form->controls().Label2, form->controls().Label3}) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_EQ(label->font().pixelSize(), 24);
    EXPECT_TRUE(label->toolTip().isEmpty());
  }
  EXPECT_EQ(form->controls().Label1->text(), "1");
  EXPECT_EQ(form->controls().Label2->text(), "2010/04/02");
  EXPECT_EQ(form->controls().Label3->text(), "15:30:13");
  EXPECT_EQ(form->controls().Label4->font().pixelSize(), 12);
  EXPECT_EQ(form->controls().Label5->font().pixelSize(), 12);
}

TEST_F(WindowTest, ANegativeFrameNumberFromTheFileKeepsItsSign) {
  RecordingSpec spec = SmallRecordingSpec(3);
  spec.numbersFrom[0] = INT32_MIN;
  OpenRecordingFile(spec);
  EXPECT_EQ(form->controls().Label1->text(), "-2147483648");
  EXPECT_LE(QFontMetrics(form->controls().Label1->font()).horizontalAdvance(form->controls().Label1->text()),
            form->controls().Label1->contentsRect().width());
  // A following ordinary number goes back to the design size.
  form->setFrameNumberText("42");
  EXPECT_EQ(form->controls().Label1->font().pixelSize(), 24);
}

TEST(LabelFitTest, TooLongEvenAtHalfSizeIsElidedInTheMiddleAndToldWhole) {
  QLabel label;
  label.setFont(WindowFont(24, true));
  label.resize(60, 29);
  LabelFit fit(&label);
  const QString text = "-1234567890123456789";
  fit.setText(text);
  EXPECT_EQ(label.font().pixelSize(), 12);
  EXPECT_TRUE(label.text().contains(QChar(0x2026))) << label.text().toStdString();
  EXPECT_TRUE(label.text().startsWith('-'));
  EXPECT_TRUE(label.text().endsWith('9'));
  EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), label.contentsRect().width());
  EXPECT_EQ(label.toolTip(), text);
  EXPECT_EQ(label.accessibleName(), text);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), text);

  // A short text afterwards shows as it is, with nothing left over.
  fit.setText("7");
  EXPECT_EQ(label.text(), "7");
  EXPECT_EQ(label.font().pixelSize(), 24);
  EXPECT_TRUE(label.toolTip().isEmpty());
  EXPECT_EQ(accessible->text(QAccessible::Name), "7");
}

}  // namespace
