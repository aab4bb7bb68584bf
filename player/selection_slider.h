#pragma once

#include <QSlider>
#include <cstdint>
#include <optional>
#include <vector>

#include "player/slider_marks.h"

class QPainter;
class QStyleOptionSlider;

// A horizontal track bar that also draws a selection range from 0 to a selection end,
// and reports a user's scroll notifications that leave the position as it was.
class SelectionSlider : public QSlider {
  Q_OBJECT
 public:
  explicit SelectionSlider(QWidget* parent = nullptr);

  // The end of the highlighted range, kept in 16 bits.
  void setSelectionEnd(int end);
  int selectionEnd() const { return m_selectionEnd; }

  // Draws the marks of `results` and tells them on hover; they outlive the slider.
  void showScanResults(const ScanResults* results) { m_marks.show(results); }
  // The results have changed, and with them perhaps the marks: `marksBefore` tells
  // whether there were marks to draw before the change.
  void scanResultsChanged(bool marksBefore);
  // Draws a bookmark above the groove at each of `blocks`; a click on one is a mark click.
  void setBookmarks(std::vector<std::uint32_t> blocks);
  const std::vector<std::uint32_t>& bookmarks() const { return m_bookmarks; }
  // The tooltip shown when the pointer rests at column `x`; empty when there is none.
  QString hoverText(int x) const;
  // Where positions and the groove lie, for the selection, the scan's marks and the
  // hover text.
  SliderTrack markTrack() const;

 signals:
  // The end of a drag, or the release of a key that moves the slider.
  void userScrollEnded();
  // A click on a mark, with the first block of its run.
  void markClicked(std::uint32_t block);
  // The mouse button was let go after a click or a drag on the slider.
  void pointerReleased();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // A new position repaints the thumb's old and new places only; other changes, all.
  void sliderChange(SliderChange change) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A tick below the groove for every position, each pixel column drawn once.
  void drawTicks(QPainter& painter, const QStyleOptionSlider& opt) const;
  // The highlighted range along the groove, under the thumb.
  void drawSelection(QPainter& painter) const;
  // The column the highlighted range ends in for the selection end `end`.
  int selectionEndColumn(int end) const;

  // The header scan's marks below the groove, under the thumb.
  void paintMarks(QPainter& painter) const;
  // The bookmarks above the groove, and the one a click at `at` lands on.
  void paintBookmarks(QPainter& painter) const;
  std::optional<std::uint32_t> bookmarkAt(const QPoint& at) const;
  // The column of block `block`'s position.
  int columnOfBlock(std::uint32_t block) const;
  // The thumb as the style places it now.
  QRect thumbRect() const;
  // Clips `painter` to all but the thumb, so the thumb stays on top of what is drawn next.
  void clipOutThumb(QPainter& painter) const;

  std::uint16_t m_selectionEnd = 0;
  // Where the thumb was last drawn, or is to be drawn by a repaint asked for already.
  QRect m_thumbShown;
  SliderMarks m_marks;
  std::vector<std::uint32_t> m_bookmarks;
};
