#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "recording/file_handle.h"

// A set of new files written together under temporary names in their folder and put
// in place all at once: either every one of them appears, whole and flushed, under its
// final name, or none does and no temporary is left behind.
class StagedFiles {
 public:
  // `finalPaths` all lie in one folder.
  explicit StagedFiles(std::vector<std::string> finalPaths);
  // Removes every temporary not yet put in place.
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // True when something (a file, a link, a folder) has any of the final names.
  bool anyFinalTaken() const;
  // Creates one new, empty temporary for each final name; false, with none left, when
  // any cannot be made.
  bool create();
  // The open temporary for final name `i`.
  const FileHandle& file(std::size_t i) const { return m_files[i]; }
  // Flushes and closes every temporary, gives each its final name (never over a name
  // taken meanwhile), then flushes the folder. On any failure every temporary and every
  // final name already given is removed. True when all are in place.
  bool commit();
  // Removes every temporary at once.
  void discard();

 private:
  std::vector<std::string> m_finals;
  std::vector<std::string> m_temporaries;
  std::vector<FileHandle> m_files;
};
