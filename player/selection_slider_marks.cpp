// The position slider's part in showing the header scan: the marks above the groove
// and the hover text. Kept apart from the slider's own drawing.

#include <QHelpEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include "selection_slider.h"

SliderTrack SelectionSlider::markTrack() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  SliderTrack track;
  track.groove = groove;
  track.from = groove.left() + handle.width() / 2;
  track.span = groove.width() - handle.width();
  track.maximum = maximum();
  return track;
}

void SelectionSlider::resetScanMarks(std::uint32_t blockCount) {
  const bool drawn = !m_marks.marks().empty();
  m_marks.reset(blockCount);
  if (drawn) update();
}

void SelectionSlider::addScanned(std::uint32_t first, const std::vector<BlockStamp>& stamps,
                                 std::vector<MarkRun> marks) {
  const bool drawn = !m_marks.marks().empty() || !marks.empty();
  m_marks.addScanned(first, stamps, std::move(marks));
  if (drawn) update();
}

void SelectionSlider::paintMarks(QPainter& painter) const {
  if (m_marks.marks().empty()) return;
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  painter.save();
  painter.setClipRegion(QRegion(rect()).subtracted(handle));  // the thumb stays on top
  m_marks.paint(painter, markTrack());
  painter.restore();
}

QString SelectionSlider::hoverText(int x) const { return m_marks.hoverText(x, markTrack()); }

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
