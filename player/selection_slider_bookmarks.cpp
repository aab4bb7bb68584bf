// The position slider's bookmarks: a small yellow flag with a dark edge above the groove
// for each bookmarked frame, apart from the scan's marks below it.

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>

#include "player/selection_slider.h"
#include "recording/recording_format.h"

namespace {

// Both the drawing and the click test use this, so the columns that take a click are the ones the
// flag covers: x - 4 to x + 4, nine in all.
constexpr int kFlagHalfWidth = 4;

}  // namespace

void SelectionSlider::setBookmarks(std::vector<std::uint32_t> blocks) {
  m_bookmarks = std::move(blocks);
  update();
}

int SelectionSlider::columnOfBlock(std::uint32_t block) const {
  const SliderTrack track = markTrack();
  // An empty range would divide by zero below, so every block then falls on the left end.
  if (track.maximum <= 0) return track.from;
  // A block whose position lies past the slider's maximum is held at the right end.
  const int position = std::min(SliderPositionOf(block), track.maximum);
  // Multiplied before dividing, in 64 bits: with a span of 600 and a maximum of 300, position 50
  // gives 30000 / 300, column 100 from the left end.
  return track.from + static_cast<int>(static_cast<std::int64_t>(track.span) * position / track.maximum);
}

void SelectionSlider::paintBookmarks(QPainter& painter) const {
  if (m_bookmarks.empty()) return;
  const int bottom = markTrack().groove.top() - 1;
  // The flag is eight rows high, or lower where the groove lies too near the widget's top.
  const int top = std::max(0, bottom - 7);
  painter.save();
  clipOutThumb(painter);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(0x40, 0x30, 0x00));
  painter.setBrush(QColor(0xF0, 0xC0, 0x00));
  for (std::uint32_t block : m_bookmarks) {
    const int x = columnOfBlock(block);
    const QPolygon flag({QPoint(x - kFlagHalfWidth, top), QPoint(x + kFlagHalfWidth, top), QPoint(x, bottom)});
    painter.drawPolygon(flag);
  }
  painter.restore();
}

std::optional<std::uint32_t> SelectionSlider::bookmarkAt(const QPoint& at) const {
  if (at.y() >= markTrack().groove.top()) return std::nullopt;
  for (std::uint32_t block : m_bookmarks) {
    if (std::abs(columnOfBlock(block) - at.x()) <= kFlagHalfWidth) return block;
  }
  return std::nullopt;
}
