#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// `text` with each %1 … %9 replaced by the matching string of `with` (%1 the first). Done
// on bytes, not through a QString, so a path that is not valid UTF-8 is named as it is; a
// % with no string to stand for stays as it is.
std::string FillText(const char* text, std::initializer_list<std::string> with);

// "1 frame", "12 frames", in the shown language.
std::string FrameCountText(std::uint64_t frames);
