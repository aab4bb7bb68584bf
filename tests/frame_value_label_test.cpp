// The frame's values drawn from their pieces look as QLabel draws them: the same ink in
// the same place, nothing cut or dropped, and QLabel's own drawing wherever a piece
// cannot be drawn on its own.

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>

#include "look/window_look.h"
#include "player/frame_value_label.h"

namespace {

struct Look {
  QFont font;
  Qt::Alignment alignment;
  QSize size;
  QColor ink, paper;
};

void Dress(QLabel& label, const Look& look, const QString& text) {
  label.setTextFormat(Qt::PlainText);
  label.setFont(look.font);
  label.setAlignment(look.alignment);
  label.setFixedSize(look.size);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, look.ink);
  palette.setColor(QPalette::Window, look.paper);
  label.setPalette(palette);
  label.setAutoFillBackground(true);
  label.setText(text);
}

QImage Drawn(QLabel& label) { return label.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Where `image` holds anything but `paper`, and how many such pixels.
struct Ink {
  QRect box;
  int pixels = 0;
};
Ink InkOf(const QImage& image, QRgb paper) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == paper) continue;
      ink.box |= QRect(x, y, 1, 1);
      ++ink.pixels;
    }
  }
  return ink;
}

const Look kFrameNumber{WindowFont(24, true), Qt::AlignRight | Qt::AlignVCenter, QSize(161, 29), Qt::white,
                        QColor(0, 128, 128)};
const Look kTime{WindowFont(24, true), Qt::AlignRight | Qt::AlignTop, QSize(161, 25), Qt::white, QColor(0, 0, 128)};
const Look kPosition{WindowFont(12, true), Qt::AlignRight | Qt::AlignVCenter, QSize(286, 18), QColor(0, 0, 128),
                     QColor(239, 239, 239)};
const Look kFrameNumberSmaller{WindowFont(16, true), Qt::AlignRight | Qt::AlignVCenter, QSize(161, 29), Qt::white,
                               QColor(0, 128, 128)};
const Look kSmaller{WindowFont(13, true), Qt::AlignLeft | Qt::AlignVCenter, QSize(161, 29), Qt::yellow, Qt::black};

TEST(FrameValueLabelTest, DrawsTheSameInkInTheSamePlaceAsQLabel) {
  const struct Case {
    const char* description;
    Look look;
    QString text;
  } cases[] = {
      {"a frame number", kFrameNumber, "1234567"},
      {"a negative frame number", kFrameNumber, "-2147483"},
      {"the next frame number, its digits drawn before", kFrameNumber, "1234568"},
      {"the same label in a smaller size of its font", kFrameNumberSmaller, "1234568"},
      {"a time", kTime, "23:59:59"},
      {"a date", kTime, "2026/12/25"},
      {"the place in the file", kPosition, "Frame 150 of 600 (counted from 0)"},
      {"the place in the file in Chinese", kPosition, QString::fromUtf8("第 150 帧，共 600 帧（从 0 数起）")},
      {"a value cut in the middle", kPosition, QString::fromUtf8("-12345…67890")},
      {"a smaller size of the font, left-aligned, in other colours", kSmaller, "-2147483648"},
      {"back to the first look", kFrameNumber, "42"},
  };
  // One label for every case, as the window keeps its labels: a new look must not draw
  // with pieces rendered for the one before.
  FrameValueLabel pieces;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    QLabel reference;
    Dress(reference, c.look, c.text);
    Dress(pieces, c.look, c.text);
    const Ink expected = InkOf(Drawn(reference), c.look.paper.rgb());
    const Ink drawn = InkOf(Drawn(pieces), c.look.paper.rgb());
    ASSERT_GT(expected.pixels, 0);
    EXPECT_NEAR(drawn.box.left(), expected.box.left(), 1);
    EXPECT_NEAR(drawn.box.right(), expected.box.right(), 1);
    EXPECT_NEAR(drawn.box.top(), expected.box.top(), 1);
    EXPECT_NEAR(drawn.box.bottom(), expected.box.bottom(), 1);
    // A glyph shifted by a fraction of a pixel inks a few pixels more or fewer; a glyph
    // cut, dropped or drawn in another font changes far more.
    EXPECT_NEAR(drawn.pixels, expected.pixels, expected.pixels / 12 + 2);
  }
}

TEST(FrameValueLabelTest, LeavesToQLabelWhatItsPiecesCannotDraw) {
  QFont italic = WindowFont(24, true);
  italic.setItalic(true);
  const Look kItalic{italic, Qt::AlignLeft | Qt::AlignVCenter, QSize(161, 29), Qt::white, Qt::black};
  const struct Case {
    const char* description;
    Look look;
    QString text;
    bool background = true;
  } cases[] = {
      {"slanted glyphs reaching past their advance", kItalic, "ff:77"},
      {"wider than the label", kPosition, "Frame 1234567890 of 1234567890 (counted from 0), and more"},
      {"no background of its own", kFrameNumber, "1234567", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    QLabel reference;
    FrameValueLabel pieces;
    Dress(reference, c.look, c.text);
    Dress(pieces, c.look, c.text);
    reference.setAutoFillBackground(c.background);
    pieces.setAutoFillBackground(c.background);
    EXPECT_EQ(Drawn(pieces), Drawn(reference));
  }
}

}  // namespace
