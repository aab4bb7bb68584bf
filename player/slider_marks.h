#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "player/scan_results.h"

class QPainter;

// Where the position slider's positions lie across the widget: position p is drawn at
// from + p * span / maximum, the way the slider places its thumb.
struct SliderTrack {
  QRect groove;
  int from = 0;
  int span = 0;
  int maximum = 0;
  // The rows the marks are drawn in and take clicks in.
  int stripTop = 0;
  int stripBottom = -1;
};

// What the header scan has found so far, as the position slider draws and tells it.
class SliderMarks {
 public:
  // Draws and tells `results` from now on (none: nothing); they outlive this.
  void show(const ScanResults* results) {
    m_results = results;
    m_columnsValid = false;
  }
  // What is drawn: the results shown, or none.
  const ScanResults& results() const;

  // A mark in the strip for each run, each kind in its own colour and shape, at least a
  // few pixels wide; nothing at all without runs.
  void paint(QPainter& painter, const SliderTrack& track) const;
  // The hover text at column `x`: the frame moving the thumb there loads, with its
  // number, date and time (or that it is past the end), what each mark within a few
  // pixels is, and a legend line for each kind among them. Empty without a recording.
  QString hoverText(int x, const SliderTrack& track) const;
  // The first block of the run whose mark is drawn at `point`, if any.
  std::optional<std::uint32_t> markedBlockAt(QPoint point, const SliderTrack& track) const;

 private:
  // Kinds present in each pixel column, so a paint costs the width, not the run count.
  void layoutColumns(const SliderTrack& track) const;

  const ScanResults* m_results = nullptr;
  mutable std::vector<std::uint8_t> m_columns;
  mutable std::uint64_t m_columnsVersion = 0;
  mutable QRect m_columnsGroove;
  mutable int m_columnsFrom = -1, m_columnsSpan = -1, m_columnsMaximum = -1;
  mutable bool m_columnsValid = false;
};

// The colour a kind of mark is drawn in; each kind has a shape of its own too, so none
// is told by its colour alone.
QColor MarkColour(MarkKind kind);
// The legend line that says what a kind's mark looks like and means.
QString MarkLegend(MarkKind kind);
// What a run is, in the shown texts ("frames 1200–1260: damaged blocks").
QString MarkText(const MarkRun& run);
// A length of time as hours:minutes:seconds, 7200 as "2:00:00".
QString DurationText(std::int64_t seconds);
