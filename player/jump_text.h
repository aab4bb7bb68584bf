#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Parses the jump field's seven positions as a decimal number: leading blanks are
// skipped, any other blank (or anything but digits) makes the text not parse.
std::optional<std::int64_t> ParseJumpText(const std::string& text);
