#include "selection_slider.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

SelectionSlider::SelectionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // Arrow keys move by one step, Page Up, Page Down and clicks beside the thumb by two.
  setSingleStep(1);
  setPageStep(2);
  connect(this, &QSlider::sliderReleased, this, &SelectionSlider::userScrollEnded);
}

void SelectionSlider::resizeEvent(QResizeEvent* event) {
  QSlider::resizeEvent(event);
  spaceTicks();
}

void SelectionSlider::sliderChange(SliderChange change) {
  QSlider::sliderChange(change);
  if (change == SliderRangeChange) spaceTicks();
}

void SelectionSlider::spaceTicks() {
  constexpr int kMinTickSpacing = 4;
  const int span = std::max(1, width());
  const long long range = static_cast<long long>(maximum()) - minimum();
  const long long interval = (range * kMinTickSpacing + span - 1) / span;
  setTickInterval(static_cast<int>(std::max<long long>(1, interval)));
}

void SelectionSlider::setSelectionEnd(int end) {
  const auto stored = static_cast<std::uint16_t>(end);
  if (stored == m_selectionEnd) return;
  m_selectionEnd = stored;
  update();
}

void SelectionSlider::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  paintMarks();
  if (m_selectionEnd == 0 || maximum() <= minimum()) return;
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const int span = groove.width() - handle.width();
  const int from = groove.left() + handle.width() / 2;
  const int end = std::min<int>(m_selectionEnd, maximum());
  const int to = groove.left() + handle.width() / 2 +
                 QStyle::sliderPositionFromValue(minimum(), maximum(), end, span, opt.upsideDown);
  QPainter painter(this);
  painter.setClipRegion(QRegion(rect()).subtracted(handle));  // the thumb stays on top
  const int y = groove.center().y();
  painter.fillRect(QRect(QPoint(from, y - 2), QPoint(to, y + 1)), QColor(0, 0, 128));
}

void SelectionSlider::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
      if (!event->isAutoRepeat()) emit userScrollEnded();
      break;
    default:
      break;
  }
}
