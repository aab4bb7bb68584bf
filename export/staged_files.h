#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "recording/file_handle.h"

// A set of new files written together and put in place all at once: either every one
// of them appears, whole and flushed, under its final name, or none does and nothing
// is left behind. Where the file system allows it the files have no name at all until
// they are whole, so a program killed or ended meanwhile leaves nothing; elsewhere they
// are hidden temporaries whose names end in kStagedMarker, held with an exclusive lock
// while their owner lives.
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
  // Creates one new, empty file for each final name; false, with none left, when any
  // cannot be made (errno tells why).
  bool create();
  // The open file for final name `i`.
  const FileHandle& file(std::size_t i) const { return m_files[i]; }
  // True when every file is without a name until it is put in place.
  bool unnamed() const { return m_temporaries.empty() && !m_files.empty(); }

  enum class Commit { Placed, Withheld, Failed };
  // Flushes every file, then asks `mayPlace` once: when it answers false every file is
  // removed (Withheld). Otherwise each gets its final name (never over a name taken
  // meanwhile) and the folder is flushed. On a failure every file and every final name
  // already given is removed (Failed).
  Commit commit(const std::function<bool()>& mayPlace);
  // Removes every file at once.
  void discard();

 private:
  std::vector<std::string> m_finals;
  std::vector<std::string> m_temporaries;  // empty when the files are unnamed
  std::vector<FileHandle> m_files;
};

// The end of the name of every hidden temporary of a staged set.
extern const char kStagedMarker[];
