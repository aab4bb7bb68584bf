#include "player/label_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace {

// Below this a value is no longer read at a glance; eliding keeps it legible.
constexpr int kSmallestPixels = 8;
// A pixel of air at either side, so a glyph's edge is never clipped by the label's.
constexpr int kAirPixels = 2;

}  // namespace

LabelFit::LabelFit(QLabel* label) : m_label(label), m_font(label->font()) {
  m_largest = m_font.pixelSize() > 0 ? m_font.pixelSize() : QFontInfo(m_font).pixelSize();
}

void LabelFit::setText(const QString& text) {
  const int width = m_label->contentsRect().width() - kAirPixels;
  const int smallest = std::max(kSmallestPixels, m_largest / 2);
  QFont font = m_font;
  int size = m_largest;
  bool fits = false;
  for (;; --size) {
    font.setPixelSize(size);
    fits = QFontMetrics(font).horizontalAdvance(text) <= width;
    if (fits || size <= smallest) break;
  }
  // Measured once per size tried: at every frame the design size fits at the first try.
  const QFontMetrics metrics(font);
  const bool elided = !fits;
  // Setting an unchanged font would still lay the label out again, at every frame.
  if (m_label->font().pixelSize() != size) m_label->setFont(font);
  m_label->setText(elided ? metrics.elidedText(text, Qt::ElideMiddle, width) : text);
  m_label->setToolTip(elided ? text : QString());
  m_label->setAccessibleName(elided ? text : QString());
}
