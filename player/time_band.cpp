#include "player/time_band.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "look/qt_text.h"
#include "look/window_look.h"
#include "recording/recording_format.h"

namespace {

// On a 640x480 picture: a band of 44 rows with 26-pixel bold text, which reads at a
// glance and which text recognition reads back, the longest line well inside 640.
constexpr int kBaseHeight = 480;
constexpr int kBandRows = 44;
constexpr int kTextPixels = 26;
constexpr int kLeftMargin = 12;
const QColor kBandColour(0x10, 0x10, 0x10, 0xD8);
const QColor kTextColour(0xFF, 0xFF, 0xFF);

}  // namespace

QString TimeBand::textFor(const BlockStamp& stamp) {
  return Text(ExportTexts().bandText)
      .arg(stamp.frameNumber)
      .arg(QString::fromStdString(DateText(stamp)), QString::fromStdString(TimeText(stamp)));
}

int TimeBand::heightFor(int pictureHeight) {
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(kBandRows) * pictureHeight / kBaseHeight)));
}

TimeBand::TimeBand() {
  addGlyphs(Text(ExportTexts().bandText) + QStringLiteral("0123456789/:-?"));
}

void TimeBand::addGlyphs(const QString& characters) {
  const QFont font = WindowFont(kTextPixels, true);
  const QFontMetrics metrics(font);
  const int baseline = (kBandRows + metrics.ascent() - metrics.descent()) / 2;
  for (const QChar c : characters) {
    if (m_glyphs.count(c.unicode()) != 0) continue;
    Glyph glyph;
    glyph.advance = metrics.horizontalAdvance(c);
    // Room either side for strokes that reach past the advance.
    glyph.image = QImage(glyph.advance + kTextPixels, kBandRows, QImage::Format_ARGB32_Premultiplied);
    glyph.image.fill(Qt::transparent);
    QPainter painter(&glyph.image);
    painter.setFont(font);
    painter.setPen(kTextColour);
    painter.drawText(QPoint(kTextPixels / 2, baseline), QString(c));
    painter.end();
    m_glyphs.emplace(c.unicode(), std::move(glyph));
  }
}

void TimeBand::draw(Picture& picture, const BlockStamp& stamp) const {
  if (picture.width <= 0 || picture.height <= 0) return;
  // The picture's own pixels, painted in place.
  QImage image(reinterpret_cast<uchar*>(picture.pixels.data()), picture.width, picture.height,
               picture.width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
  QPainter painter(&image);
  const int band = heightFor(picture.height);
  painter.fillRect(QRect(0, picture.height - band, picture.width, band), kBandColour);
  // Laid out as on a 640x480 picture, scaled to this one.
  const double scale = static_cast<double>(picture.height) / kBaseHeight;
  painter.translate(0, picture.height - band);
  if (band != kBandRows) {
    painter.scale(scale, static_cast<double>(band) / kBandRows);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  int x = kLeftMargin;
  for (const QChar c : textFor(stamp)) {
    const auto found = m_glyphs.find(c.unicode());
    if (found == m_glyphs.end()) continue;  // never: every character the text has is drawn
    painter.drawImage(QPoint(x - kTextPixels / 2, 0), found->second.image);
    x += found->second.advance;
  }
}
