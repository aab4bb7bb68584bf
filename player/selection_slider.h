#pragma once

#include <QSlider>
#include <cstdint>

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

 signals:
  // The end of a drag, or the release of a key that moves the slider.
  void userScrollEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // A tick below the groove for every position, each pixel column drawn once.
  void drawTicks(QPainter& painter, const QStyleOptionSlider& opt) const;
  // The highlighted range along the groove, under the thumb.
  void drawSelection(QPainter& painter, const QStyleOptionSlider& opt) const;

  std::uint16_t m_selectionEnd = 0;
};
