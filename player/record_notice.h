#pragma once

#include <string>

#include "recording/record_file.h"

// What the box Stop shows says: how many frames went into which file and, when Record
// kept the previous recording under another name, where and how many frames it holds.
std::string RecordStoppedNotice(const RecordFile& record, const std::string& recordPath);
