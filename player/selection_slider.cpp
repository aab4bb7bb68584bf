#include "selection_slider.h"

#include <QKeyEvent>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <vector>

#include "tick_columns.h"

SelectionSlider::SelectionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // Arrow keys move by one step, Page Up, Page Down and clicks beside the thumb by two.
  setSingleStep(1);
  setPageStep(2);
  connect(this, &QSlider::sliderReleased, this, &SelectionSlider::userScrollEnded);
}

void SelectionSlider::setSelectionEnd(int end) {
  const auto stored = static_cast<std::uint16_t>(end);
  if (stored == m_selectionEnd) return;
  m_selectionEnd = stored;
  update();
}

void SelectionSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  drawTicks(painter, opt);
  // The style draws groove and thumb only: its own ticks would cost one line per
  // position, tens of thousands over a long recording.
  opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &opt, &painter, this);
  drawSelection(painter, opt);
}

void SelectionSlider::drawTicks(QPainter& painter, const QStyleOptionSlider& opt) const {
  if (tickPosition() == NoTicks) return;
  const int length = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
  const int span = style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &opt, this);
  const int tickLength = std::max(1, style()->pixelMetric(QStyle::PM_SliderTickmarkOffset, &opt, this));
  // Every column is the thumb's centre at some position; the set is the same either way
  // round, so the slider's direction does not matter.
  const int left = opt.rect.left() + length / 2;
  const int bottom = opt.rect.bottom();
  std::vector<QLine> lines;
  for (const int column : TickColumns(minimum(), maximum(), span)) {
    lines.emplace_back(left + column, bottom - tickLength + 1, left + column, bottom);
  }
  painter.save();
  painter.setPen(QPen(palette().color(QPalette::Window).darker(140), 1));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  painter.restore();
}

void SelectionSlider::drawSelection(QPainter& painter, const QStyleOptionSlider& opt) const {
  if (m_selectionEnd == 0 || maximum() <= minimum()) return;
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const int span = groove.width() - handle.width();
  const int from = groove.left() + handle.width() / 2;
  const int end = std::min<int>(m_selectionEnd, maximum());
  const int to = groove.left() + handle.width() / 2 +
                 QStyle::sliderPositionFromValue(minimum(), maximum(), end, span, opt.upsideDown);
  painter.save();
  painter.setClipRegion(QRegion(rect()).subtracted(handle));  // the thumb stays on top
  const int y = groove.center().y();
  painter.fillRect(QRect(QPoint(from, y - 2), QPoint(to, y + 1)), QColor(0, 0, 128));
  painter.restore();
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
