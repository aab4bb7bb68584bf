#include "player/tick_columns.h"

#include <QStyle>
#include <numeric>

std::vector<int> TickColumns(int minimum, int maximum, int span) {
  std::vector<int> columns;
  if (span < 0 || maximum < minimum) return columns;
  const long long range = static_cast<long long>(maximum) - minimum;
  if (range > span) {
    // More positions than columns: neighbouring positions land at most one column
    // apart, from column 0 to column span, so every column holds at least one.
    columns.resize(static_cast<std::size_t>(span) + 1);
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
  }
  // No more positions than columns: each position has a column of its own.
  columns.reserve(static_cast<std::size_t>(range) + 1);
  for (long long v = minimum; v <= maximum; ++v) {
    columns.push_back(QStyle::sliderPositionFromValue(minimum, maximum, static_cast<int>(v), span));
  }
  return columns;
}
