// How the windows draw: the position slider's ticks on screen, fonts that keep bold and show
// Chinese, disabled controls, the clock text's width, and names for assistive technology.

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <set>

#include "timesync/clock_text.h"
#include "texts/text_table.h"
#include "player/tick_columns.h"
#include "timesync/unit2.h"
#include "tests/window_fixture.h"
#include "look/window_look.h"

namespace {

// The position slider as the window builds it, with the style's geometry at hand.
class ProbedSlider : public SelectionSlider {
 public:
  // The fixed size settles how many pixel columns the ticks have to share, so the cases differ
  // only in their maximum.
  ProbedSlider() {
    resize(657, 25);
    setTickPosition(TicksBelow);
    setTickInterval(1);
  }
  // initStyleOption is protected in QSlider, so it takes a subclass to ask the style where the
  // thumb lies for the current value.
  QRect handleRect() {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  }
  // At the lowest value the thumb touches the left end, so its centre, where the first tick
  // belongs, lies half a thumb's length in. A thumb 11 pixels long would give column 5.
  int firstColumn() {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->pixelMetric(QStyle::PM_SliderLength, &opt, this) / 2;
  }
  // The distance the thumb can travel, which is the slider's length less the thumb's own.
  // Positions are spread over this, not over the widget's full width.
  int span() {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &opt, this);
  }
};

// Compares two sets of columns: those with ink in the bottom pixel row of the grabbed slider, and
// those TickColumns names once they are shifted by firstColumn. Equal sets mean no tick is missing
// and none is drawn where no position falls.
TEST(PositionSliderTest, DrawsATickInEveryColumnAPositionFallsOn) {
  struct Case {
    const char* description;
    int maximum;
  } cases[] = {
      {"the design maximum: 21 ticks", 20},
      {"200 steps: 201 ticks, about three pixels apart", 200},
      {"as many steps as pixels", 630},
      {"the longest recording: every column", 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ProbedSlider slider;
    slider.setRange(0, c.maximum);
    // A third of the way along, 6 of 20 or 10922 of 32767, the thumb covers columns in the middle
    // and leaves the ticks at both ends in view.
    slider.setValue(c.maximum / 3);
    const QImage image = slider.grab().toImage();
    const QRect handle = slider.handleRect();
    const int bottom = image.height() - 1;
    // The corner pixel can stand for the background because the first tick starts half a thumb
    // further in.
    const QRgb background = image.pixel(0, bottom);
    std::set<int> drawn, expected;
    for (int x = 0; x < image.width(); ++x) {
      // The thumb's own pixels differ from the background too and would count as ticks, so its
      // columns are left out here and from the expected set below.
      if (x >= handle.left() && x <= handle.right()) continue;
      if (image.pixel(x, bottom) != background) drawn.insert(x);
    }
    const std::vector<int> columns = TickColumns(0, c.maximum, slider.span());
    // One tick a position, or one in every column once positions outnumber them.
    EXPECT_EQ(columns.size(), static_cast<std::size_t>(std::min(c.maximum, slider.span()) + 1));
    for (const int column : columns) {
      const int x = slider.firstColumn() + column;
      if (x < handle.left() || x > handle.right()) expected.insert(x);
    }
    // The thumb can hide at most one column for each pixel of its width. If more than that were
    // missing from the expected set, the comparison below could pass with hardly any ticks
    // checked.
    EXPECT_GE(expected.size() + static_cast<std::size_t>(handle.width()), columns.size()) << "hidden by the thumb";
    EXPECT_EQ(drawn, expected);
    // A tick is a line of its own below the groove, not a dot.
    const int x = *expected.begin();
    EXPECT_NE(image.pixel(x, bottom - 1), background);
  }
}

TEST_F(WindowTest, PositionSliderKeepsATickEveryPositionAtAnyMaximum) {
  // One window takes all three maximums in turn, so a tick setting lost when the range changes
  // shows up at the next check. The interval stays 1 even at 32767, where positions far outnumber
  // pixels.
  for (const int maximum : {20, 200, 32767}) {
    SCOPED_TRACE(maximum);
    form->setSliderMaximum(maximum);
    EXPECT_EQ(form->controls().TrackBar1->tickInterval(), 1);
    EXPECT_EQ(form->controls().TrackBar1->tickPosition(), QSlider::TicksBelow);
  }
}

TEST_F(WindowTest, EveryCaptionIsSetInTheWindowFamilyWithARealBoldFace) {
  const QWidget* captions[] = {form->controls().BitBtn1, form->controls().BitBtn2, form->controls().BitBtn3, form->controls().BitBtn4, form->controls().BitBtn5, form->controls().BitBtn6,
                               form->controls().BitBtn7, form->controls().Label1,  form->controls().Label2,  form->controls().Label3,  form->controls().Label4,  form->controls().Label5,
                               form->controls().Label6,  form->controls().Label7,  form->controls().Label8,  form->controls().Label9};
  for (const QWidget* w : captions) {
    SCOPED_TRACE(w->objectName().isEmpty() ? w->metaObject()->className() : qPrintable(w->objectName()));
    // QFontInfo describes the face the system really matched, while w->font() only repeats what
    // was asked for, so a family that is not installed fails here. The fallback is looked up in
    // the requested list instead, because the matched face names a single family.
    const QFontInfo info(w->font());
    EXPECT_EQ(info.family(), kWindowFamily);
    EXPECT_TRUE(info.bold());
    EXPECT_EQ(info.styleName(), "Bold") << "a thickened regular face instead of the family's bold";
    EXPECT_TRUE(w->font().families().contains(kChineseFamily));
  }
  EXPECT_EQ(QFontInfo(form->controls().MaskEdit1->font()).family(), kWindowFamily);
  EXPECT_EQ(QFontInfo(form->font()).family(), kWindowFamily);  // the menus take it from the window
}

// One character drawn alone, as the window font shows it.
QImage Glyph(const QFont& font, const QString& text) {
  // Size, colours and alignment are the same for each character, so two images differ only if the
  // glyphs do and can be compared whole.
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}

int InkedPixels(const QImage& image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Smoothed edges come out grey, and only pixels darker than the middle of the 0 to 255 range
    // count as ink.
    for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 128;
  }
  return inked;
}

TEST(WindowFontTest, ChineseCharactersComeFromTheChineseFallbackNotAsBoxes) {
  // A missing glyph is drawn as the same empty box for every character.
  const QFont font = WindowFont(24, true);
  const QString characters[] = {"加", "载", "文", "件", "播", "图"};
  std::vector<QImage> glyphs;
  for (const QString& c : characters) {
    SCOPED_TRACE(c.toStdString());
    glyphs.push_back(Glyph(font, c));
    // Rules out a blank image. An empty box could still pass this, and the comparison of pairs
    // below is what catches it.
    EXPECT_GT(InkedPixels(glyphs.back()), 20);
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Starting at i + 1 compares each pair once and no glyph with itself: 15 pairs for the six
    // characters.
    for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
      EXPECT_NE(glyphs[i], glyphs[j]) << characters[i].toStdString() << " and " << characters[j].toStdString();
    }
  }
  // The fallback is installed (under its English name, whatever the desktop's language)
  // and is where they come from.
  EXPECT_TRUE(QFontDatabase::hasFamily(kChineseFamily)) << "the Chinese fallback is not installed";
  // The copy keeps the size and weight and drops the other families. If it draws the same image,
  // the window font took the character from this fallback and not from some other font the system
  // chose.
  QFont chinese = font;
  chinese.setFamilies({kChineseFamily});
  EXPECT_EQ(Glyph(font, characters[0]), Glyph(chinese, characters[0]));
  // Latin text keeps the window family.
  EXPECT_EQ(QFontInfo(font).family(), kWindowFamily);
}

TEST_F(WindowTest, ADisabledControlShowsThePlatformsDisabledLook) {
  // The application's palette for this kind of widget carries none of the window's own colours, so
  // it serves as the reference for the disabled state.
  const QPalette platform = QApplication::palette(form->controls().BitBtn1);
  struct Case {
    const char* description;
    QWidget* widget;
    QPalette::ColorRole role;
    QColor design;
  } cases[] = {
      {"Load File's caption", form->controls().BitBtn1, QPalette::ButtonText, QColor(0, 0, 0x80)},
      {"Capture's caption", form->controls().BitBtn3, QPalette::ButtonText, QColor(0x80, 0, 0x80)},
      {"a white label", form->controls().Label9, QPalette::WindowText, Qt::white},
      {"the jump field's digits", form->controls().MaskEdit1, QPalette::Text, Qt::blue},
      {"the jump field's ground", form->controls().MaskEdit1, QPalette::Base, Qt::white},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const QPalette p = c.widget->palette();
    EXPECT_EQ(p.color(QPalette::Active, c.role), c.design);
    // Inactive is checked as well, since the design colours must not change when the window loses
    // the focus.
    EXPECT_EQ(p.color(QPalette::Inactive, c.role), c.design);
    EXPECT_EQ(p.color(QPalette::Disabled, c.role), platform.color(QPalette::Disabled, c.role));
  }
  // And drawn so: the same button looks different once disabled.
  const QImage enabled = form->controls().BitBtn1->grab().toImage();
  form->controls().BitBtn1->setEnabled(false);
  const QImage disabled = form->controls().BitBtn1->grab().toImage();
  EXPECT_NE(enabled, disabled);
  form->setRecordIndicator(true);  // a colour set later keeps the rule too
  EXPECT_EQ(form->controls().BitBtn7->palette().color(QPalette::Disabled, QPalette::ButtonText),
            platform.color(QPalette::Disabled, QPalette::ButtonText));
}

TEST_F(WindowTest, ControlsWithoutACaptionAreNamedForAssistiveTechnology) {
  const TextTable& t = MainTexts();
  struct Case {
    const char* description;
    QWidget* widget;
    TextRow name;
  } cases[] = {
      {"position slider", form->controls().TrackBar1, t.positionSliderName},
      {"speed slider", form->controls().TrackBar2, t.speedSliderName},
      {"jump field", form->controls().MaskEdit1, t.jumpFieldName},
      {"picture area", form->controls().Image1, t.pictureAreaName},
  };
  // A set drops duplicates, so its size matches the number of cases only if all four names differ.
  std::set<QString> names;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.widget);
    // Stops the test here, because the lines below use the pointer.
    ASSERT_NE(a, nullptr);
    // The name must match the English column of the text table, so the window is expected to come
    // up in English. The Chinese column is only checked for being filled in.
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name.english));
    EXPECT_FALSE(QString::fromUtf8(c.name.chinese).isEmpty());
    names.insert(a->text(QAccessible::Name));
  }
  EXPECT_EQ(names.size(), std::size(cases)) << "two controls share a name";
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form->controls().MaskEdit1);
  EXPECT_EQ(field->text(QAccessible::Description), QString::fromUtf8(t.jumpFieldDescription.english));
  EXPECT_TRUE(QString::fromUtf8(t.jumpFieldDescription.english).contains("seven digits"));
  EXPECT_FALSE(QString::fromUtf8(t.jumpFieldDescription.chinese).isEmpty());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->controls().Image1)->role(), QAccessible::Graphic);
  // The captioned controls are named by their captions.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form->controls().BitBtn1)->text(QAccessible::Name), "Load File");
}

// Runs 11 locales at two times each, 22 texts in all, through a single window. The label is
// therefore checked while its text grows and shrinks, not just when it is first laid out.
TEST(TimeSyncLookTest, TheWholeClockFitsTheWindowAtThirtyTwoPixels) {
  QueuedPrompts prompts;
  TForm2 form(QString(), prompts);
  // With an empty volume list, the test does not depend on the drives of the machine it runs on.
  form.setVolumeGatherer([] { return std::vector<Volume>{}; });
  EXPECT_EQ(QFontInfo(form.controls().Label1->font()).family(), kClockFamily);
  EXPECT_EQ(form.controls().Label1->font().pixelSize(), 32);
  EXPECT_EQ(form.controls().Label1->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0x80, 0x80));
  EXPECT_EQ(QFontInfo(form.controls().Button1->font()).family(), kWindowFamily);
  // Wide digits, the longest month and day numbers, and an afternoon.
  const QDateTime wide(QDate(2028, 12, 28), QTime(20, 58, 58));
  const QDateTime morning(QDate(2026, 9, 30), QTime(8, 0, 5));
  const char* locales[] = {"C",     "en_US", "en_GB", "de_DE", "fr_FR", "es_ES",
                           "ru_RU", "pt_BR", "zh_CN", "ja_JP", "zh_TW"};
  for (const char* name : locales) {
    for (const QDateTime& at : {wide, morning}) {
      SCOPED_TRACE(std::string(name) + " at " + at.toString(Qt::ISODate).toStdString());
      // Wrapping "C" in a std::string compares the characters; two plain char pointers would be
      // compared by address.
      const QLocale locale = name == std::string("C") ? QLocale::c() : QLocale(name);
      form.setLocale([locale] { return locale; });
      form.setClock([at] { return at; });
      // The locale and clock must both be set before this call, which writes the label's text from
      // them.
      form.Timer1Timer();
      // An ASSERT, because measuring the width proves nothing if the label holds some other text.
      ASSERT_EQ(form.controls().Label1->text(), ClockText(at, locale));
      // What the label draws: the text in its own font, inside the label, and the label inside the window.
      const int textWidth = QFontMetrics(form.controls().Label1->font()).horizontalAdvance(form.controls().Label1->text());
      EXPECT_LE(textWidth, form.controls().Label1->width());
      // QRect::right() is the last column inside the rectangle, so the limit is width() - 1. A
      // label at x = 48 that is 400 wide ends at 447 and just fits a window 448 wide.
      EXPECT_LE(form.controls().Label1->geometry().right(), form.width() - 1)
          << "text " << textWidth << " px from x = " << form.controls().Label1->x();
      // The label may not make room for a long text by moving left; its top-left corner stays put
      // whatever the locale.
      EXPECT_EQ(form.controls().Label1->pos(), QPoint(48, 16));
    }
  }
}

}  // namespace
