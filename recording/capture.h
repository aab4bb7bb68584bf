#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class CopyOutcome { Copied, Exists, Failed };

// Copies `from`, when it is the player's own kind of file (a regular file with one
// link, not reached through a link), to a new file `to`. The target is created
// exclusively, so an existing file is never overwritten, and a copy that cannot be
// made whole is removed again.
CopyOutcome CopyToNewFile(const std::string& from, const std::string& to);

// Writes `picture` to prefix + n + ".jpg" for the first n in 1..999 whose name is free
// and whose file is made whole. The name written, or empty when nothing was saved.
std::string SaveNumberedPicture(const std::vector<std::uint8_t>& picture, const std::string& prefix);

// The same with a copy of the file `from` (CopyToNewFile).
std::string SaveNumberedCopy(const std::string& from, const std::string& prefix);
