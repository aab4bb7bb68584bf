#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "recording/file_handle.h"

// A set of new files written together and put in place all at once: either every one
// of them appears, whole and flushed, under its final name, or none does and nothing
// is left behind. Where the file system allows it the files have no name at all until
// they are whole (Linux), or go when their last handle closes until they are kept
// (Windows), so a program killed or ended meanwhile leaves nothing; elsewhere, and in
// the instant between a Windows file's keeping and its final name, they are hidden
// temporaries whose names end in kStagedMarker, held with an exclusive lock while
// their owner lives.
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
  // The open file for final name `i`, open for reading back too.
  const FileHandle& file(std::size_t i) const { return m_staged[i].file; }
  // True when every file is without a name until it is put in place.
  bool unnamed() const { return !m_staged.empty() && m_staged.front().temporary.empty(); }
  // True when a program killed now would leave nothing of any file: each is without a
  // name, or marked to go at its last close.
  bool goneIfKilled() const;

  enum class Commit { Placed, Withheld, Failed };
  // Flushes every file, then asks `mayPlace` once: when it answers false every file is
  // removed (Withheld). Otherwise each gets its final name (never over a name taken
  // meanwhile) and the folder is flushed. On a failure every file and every final name
  // already given is removed (Failed).
  Commit commit(const std::function<bool()>& mayPlace);
  // Removes every file at once.
  void discard();

 private:
  struct Staged {
    FileHandle file;
    std::string temporary;     // empty when the file is unnamed
    bool goneAtClose = false;  // unnamed, or marked to go at its last close
    bool placed = false;       // under its final name
  };
  // Gives `staged` the name `final`.
  static bool place(Staged& staged, const std::string& final);
  // Takes back a file placed under `final`: it goes, as if never placed.
  static void takeBack(Staged& staged, const std::string& final);

  std::vector<std::string> m_finals;
  std::vector<Staged> m_staged;
};

// The end of the name of every hidden temporary of a staged set.
extern const char kStagedMarker[];
