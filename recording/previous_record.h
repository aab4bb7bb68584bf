#pragma once

#include <cstdint>
#include <string>

#include "recording/file_rules.h"

// The name of the n-th kept record file beside `recordPath`: "record.tag" gives
// "record_1.tag", "record_2.tag", …
std::string NumberedRecordPath(const std::string& recordPath, int n);

// Keeps what record.tag held before a new recording empties it: copied whole, under
// the first free numbered name beside it, never over an existing file. A copy rather
// than a rename, so record.tag stays the same file, which a folder whose files cannot
// be deleted or renamed still lets the player empty.
class PreviousRecordKeeper : public BeforeEmptying {
 public:
  explicit PreviousRecordKeeper(std::string recordPath) : m_recordPath(std::move(recordPath)) {}

  // Copies `file`, the record file's locked handle, to the first free numbered name
  // (1 to kMaxKept); false when no copy could be made whole, leaving no partial copy behind.
  bool keep(const FileHandle& file) override;
  // Removes the copy keep made.
  void undo() override;

  // The copy's path; empty when nothing was kept.
  const std::string& keptAs() const { return m_keptAs; }
  // The whole frame blocks the copy holds.
  std::uint64_t keptFrames() const { return m_keptFrames; }
  // True when there was content to keep and no copy of it could be made.
  bool refused() const { return m_refused; }

  static constexpr int kMaxKept = 999;

 private:
  std::string m_recordPath;
  std::string m_keptAs;
  std::uint64_t m_keptFrames = 0;
  bool m_refused = false;
};
