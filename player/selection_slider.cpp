#include "player/selection_slider.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <vector>

#include "player/tick_columns.h"

SelectionSlider::SelectionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // Arrow keys move by one step, Page Up, Page Down and clicks beside the thumb by two.
  setSingleStep(1);
  setPageStep(2);
  connect(this, &QSlider::sliderReleased, this, &SelectionSlider::userScrollEnded);
}

void SelectionSlider::setSelectionEnd(int end) {
  const auto stored = static_cast<std::uint16_t>(end);
  if (stored == m_selectionEnd) return;
  const std::uint16_t old = m_selectionEnd;
  m_selectionEnd = stored;
  // Only the columns between the old end and the new one change; on a long recording
  // a frame's step seldom moves the end by a pixel.
  const int from = selectionEndColumn(old), to = selectionEndColumn(stored);
  if (old != 0 && stored != 0 && from == to) return;
  const int first = old == 0 || stored == 0 ? markTrack().from : std::min(from, to);
  update(QRect(first, 0, std::max(from, to) - first + 1, height()));
}

void SelectionSlider::sliderChange(SliderChange change) {
  if (change != SliderValueChange) {
    QSlider::sliderChange(change);
    m_thumbShown = thumbRect();
    return;
  }
  // Only the thumb's old and new places and what lies between change; on a long
  // recording a frame's step seldom moves the thumb by a pixel.
  const QRect now = thumbRect();
  if (now != m_thumbShown) update(now.united(m_thumbShown));
  m_thumbShown = now;
}

void SelectionSlider::resizeEvent(QResizeEvent* event) {
  QSlider::resizeEvent(event);
  m_thumbShown = thumbRect();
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
  paintMarks(painter);
  paintBookmarks(painter);
  drawSelection(painter);
}

void SelectionSlider::drawTicks(QPainter& painter, const QStyleOptionSlider& opt) const {
  if (tickPosition() == NoTicks) return;
  const int length = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
  const int span = style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &opt, this);
  const int tickLength = std::max(1, style()->pixelMetric(QStyle::PM_SliderTickmarkOffset, &opt, this));
  // Every column is the thumb's centre at some position; the set is the same either way
  // round, so the slider's direction does not matter.
  const int left = opt.rect.left() + length / 2;
  const int top = opt.rect.bottom() - tickLength + 1;
  const QColor colour = palette().color(QPalette::Window).darker(140);
  // Neighbouring columns are filled as one rectangle: a long recording's ticks, one in
  // every column, cost a single fill.
  const std::vector<int> columns = TickColumns(minimum(), maximum(), span);
  for (std::size_t i = 0; i < columns.size();) {
    std::size_t j = i + 1;
    while (j < columns.size() && columns[j] == columns[j - 1] + 1) ++j;
    painter.fillRect(left + columns[i], top, columns[j - 1] - columns[i] + 1, tickLength, colour);
    i = j;
  }
}

void SelectionSlider::drawSelection(QPainter& painter) const {
  if (m_selectionEnd == 0 || maximum() <= minimum()) return;
  const SliderTrack track = markTrack();
  const int to = selectionEndColumn(m_selectionEnd);
  painter.save();
  clipOutThumb(painter);
  const int y = track.groove.center().y();
  painter.fillRect(QRect(QPoint(track.from, y - 2), QPoint(to, y + 1)), QColor(0, 0, 128));
  painter.restore();
}

int SelectionSlider::selectionEndColumn(int end) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const SliderTrack track = markTrack();
  return track.from + QStyle::sliderPositionFromValue(minimum(), maximum(), std::min(end, maximum()), track.span,
                                                      opt.upsideDown);
}

QRect SelectionSlider::thumbRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

void SelectionSlider::clipOutThumb(QPainter& painter) const {
  painter.setClipRegion(QRegion(rect()).subtracted(thumbRect()));
}

void SelectionSlider::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      if (!event->isAutoRepeat()) emit userScrollEnded();
      break;
    default: break;
  }
}
