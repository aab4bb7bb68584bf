// The position slider's part in showing the header scan: the marks below the groove,
// the hover text and clicks on a mark. Kept apart from the slider's own drawing.

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include "player/selection_slider.h"

SliderTrack SelectionSlider::markTrack() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = thumbRect();
  SliderTrack track;
  track.groove = groove;
  track.from = groove.left() + handle.width() / 2;
  track.span = groove.width() - handle.width();
  track.maximum = maximum();
  // The marks take the rows between the groove and the ticks; a slider with no room
  // there has them above the groove.
  const int tickRows =
      tickPosition() & TicksBelow ? style()->pixelMetric(QStyle::PM_SliderTickmarkOffset, &opt, this) : 0;
  track.stripTop = groove.bottom() + 2;
  track.stripBottom = rect().bottom() - tickRows;
  if (track.stripBottom - track.stripTop < 3) {
    track.stripTop = 0;
    track.stripBottom = groove.top() - 1;
  }
  return track;
}

void SelectionSlider::scanResultsChanged(bool marksBefore) {
  // A slider without marks before or after looks as it did: no repaint.
  if (marksBefore || !m_marks.results().marks().empty()) update();
}

void SelectionSlider::paintMarks(QPainter& painter) const {
  if (m_marks.results().marks().empty()) return;
  painter.save();
  clipOutThumb(painter);
  m_marks.paint(painter, markTrack());
  painter.restore();
}

QString SelectionSlider::hoverText(int x) const { return m_marks.hoverText(x, markTrack()); }

void SelectionSlider::mousePressEvent(QMouseEvent* event) {
  // A click on a mark goes to its run; the thumb, drawn over the marks, still drags.
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    auto block = thumbRect().contains(at) ? std::nullopt : m_marks.markedBlockAt(at, markTrack());
    if (!block && !thumbRect().contains(at)) block = bookmarkAt(at);
    if (block) {
      event->accept();
      emit markClicked(*block);
      return;
    }
  }
  QSlider::mousePressEvent(event);
}

void SelectionSlider::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  emit pointerReleased();
}

bool SelectionSlider::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = hoverText(help->pos().x());
    if (!text.isEmpty()) {
      // Moving a few pixels on hides the tip, and resting again tells the new place.
      const QRect near(help->pos().x() - 2, 0, 5, height());
      QToolTip::showText(help->globalPos(), text, this, near);
      return true;
    }
  }
  return QSlider::event(event);
}
