#pragma once

#include <QSlider>
#include <cstdint>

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
  void resizeEvent(QResizeEvent* event) override;
  void sliderChange(SliderChange change) override;

 private:
  // A tick for every position while ticks stay a few pixels apart; over a long
  // recording they would merge into a bar that costs milliseconds to draw.
  void spaceTicks();

  std::uint16_t m_selectionEnd = 0;
};
