// The pixel columns the position slider's ticks fall on, against the style's own mapping.

#include <gtest/gtest.h>

#include <QStyle>
#include <algorithm>
#include <set>

#include "player/tick_columns.h"

namespace {

// The cases put the number of positions on either side of the 637 pixels of a 636 span, as
// positions share columns only once there are more of them.
TEST(TickColumnsTest, EveryPositionHasItsColumnAndEachColumnComesOnce) {
  struct Case {
    const char* description;
    int minimum, maximum, span;
  } cases[] = {
      {"the design range on the design slider", 0, 20, 636},
      {"a few positions, many pixels apart", 0, 3, 636},
      {"positions a pixel or two apart", 0, 400, 636},
      {"exactly one position a pixel", 0, 636, 636},
      {"one position more than pixels", 0, 637, 636},
      {"the longest recording's 32,767 steps", 0, 32767, 636},
      {"a range not starting at 0", -7, 1000, 300},
      {"a single position", 5, 5, 636},
      {"no room at all", 0, 50, 0},
  };
  // The expected columns are worked out the long way: each position goes through the style's
  // mapping, and the set merges those that fall on one pixel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    std::set<int> expected;
    // A counter wider than int can step past a maximum of INT_MAX, where an int would overflow.
    for (long long v = c.minimum; v <= c.maximum; ++v) {
      expected.insert(QStyle::sliderPositionFromValue(c.minimum, c.maximum, static_cast<int>(v), c.span));
    }
    const std::vector<int> columns = TickColumns(c.minimum, c.maximum, c.span);
    EXPECT_EQ(std::set<int>(columns.begin(), columns.end()), expected);
    // Comparing sets hides repeats; the sizes show a column given twice.
    EXPECT_EQ(columns.size(), expected.size()) << "a column drawn twice";
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    EXPECT_LE(columns.size(), static_cast<std::size_t>(c.span) + 1);
  }
  // A maximum below the minimum holds no position.
  EXPECT_TRUE(TickColumns(10, 5, 636).empty());
}

}  // namespace
