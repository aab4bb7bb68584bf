#include "player/label_fit.h"

#include <QFontInfo>
#include <QLabel>
#include <algorithm>

#include "player/frame_value_label.h"

namespace {

// Below this a value is no longer read at a glance; eliding keeps it legible.
constexpr int kSmallestPixels = 8;
// A pixel of air at either side, so a glyph's edge is never clipped by the label's.
constexpr int kAirPixels = 2;

}  // namespace

LabelFit::LabelFit(QLabel* label)
    : m_label(label), m_byPieces(dynamic_cast<FrameValueLabel*>(label) != nullptr), m_font(label->font()) {
  m_largest = m_font.pixelSize() > 0 ? m_font.pixelSize() : QFontInfo(m_font).pixelSize();
  // A label whose size can change asks its parent for a new layout at every new text.
  label->setFixedSize(label->size());
}

LabelFit::Size& LabelFit::sizeAt(int step, int width) {
  if (width != m_width) {
    m_sizes.clear();
    m_width = width;
  }
  while (static_cast<int>(m_sizes.size()) <= step) {
    QFont font = m_font;
    font.setPixelSize(m_largest - static_cast<int>(m_sizes.size()));
    m_sizes.push_back({font, QFontMetrics(font), PieceWidths(font)});
  }
  return m_sizes[static_cast<std::size_t>(step)];
}

qreal LabelFit::widthOf(const QString& text, Size& size) const {
  return m_byPieces ? size.pieces.textWidth(text) : size.metrics.horizontalAdvance(text);
}

void LabelFit::setText(const QString& text) {
  const int width = m_label->contentsRect().width() - kAirPixels;
  const int smallest = std::max(kSmallestPixels, m_largest / 2);
  int step = 0;
  bool fits = false;
  for (;; ++step) {
    fits = widthOf(text, sizeAt(step, width)) <= width;
    if (fits || m_largest - step <= smallest) break;
  }
  const Size& size = sizeAt(step, width);
  // Setting an unchanged font would still lay the label out again, at every frame.
  if (m_label->font().pixelSize() != m_largest - step) m_label->setFont(size.font);
  const bool elided = !fits;
  m_label->setText(elided ? size.metrics.elidedText(text, Qt::ElideMiddle, width) : text);
  // Each tooltip set is an event to the label, and each name set one to the
  // accessibility bridge, even when they stay empty.
  if (elided || m_elided) {
    m_label->setToolTip(elided ? text : QString());
    m_label->setAccessibleName(elided ? text : QString());
  }
  m_elided = elided;
}
