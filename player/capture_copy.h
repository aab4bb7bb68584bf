#pragma once

#include <string>

enum class CopyOutcome { Copied, Exists, Failed };

// Copies `from` to a new file `to`. The target is created exclusively, so an existing
// file is never overwritten, and a copy that fails part-way removes what it wrote.
CopyOutcome CopyToNewFile(const std::string& from, const std::string& to);

// Copies `from` to prefix + n + ".jpg" for the first n in 1..999 whose name is free
// and whose copy succeeds. The name written, or empty when nothing was saved.
std::string SaveNumberedCopy(const std::string& from, const std::string& prefix);
