/*
 * Turns the jump field's text into a number, or nothing when it is blank, malformed or above
 * 0x7FFFFFFF.
 */
#include "player/jump_text.h"

std::optional<std::int64_t> ParseJumpText(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the value cannot overflow however long the text is.
    if (value > 0x7FFFFFFF) return std::nullopt;
  }
  return value;
}
