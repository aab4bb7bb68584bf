/*
 * Puts values into the numbered places of a text in one pass from left to right, and words a count
 * of frames with that same filling.
 */
#include "texts/fill_text.h"

#include <vector>

#include "texts/text_table.h"

std::string FillText(const char* text, std::initializer_list<std::string> with) {
  const std::vector<std::string> values(with);
  std::string out(text);
  for (std::size_t at = out.find('%'); at != std::string::npos && at + 1 < out.size(); at = out.find('%', at)) {
    const char which = out[at + 1];
    const std::size_t index = static_cast<std::size_t>(which - '1');
    // A character below '1' makes the index wrap to a huge number, so the range test must stay
    // beside it. With one value, %1 is filled and %2 stays. There is no escape: "%%1" with "5"
    // gives "%5".
    if (which < '1' || which > '9' || index >= values.size()) {
      ++at;
      continue;
    }
    out.replace(at, 2, values[index]);
    // Skips the inserted value, so a path that itself holds "%1" is not filled again and the loop
    // ends.
    at += values[index].size();
  }
  return out;
}

std::string FrameCountText(std::uint64_t frames) {
  // Zero takes the plural row, "0 frames".
  return frames == 1 ? MainTexts().oneFrame.shown() : FillText(MainTexts().frames.shown(), {std::to_string(frames)});
}
