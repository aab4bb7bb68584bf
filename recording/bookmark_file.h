#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/file_system.h"

// The reviewer's bookmarks, kept in one file in the capture folder for every recording:
// a CSV file with a header line and one line a bookmark (the recording's path and
// identity, the frame's position in the file, its frame number, its recorded date and
// time, and the note), written whole by rename so that a failure keeps the old file.

// One bookmarked frame.
struct Bookmark {
  std::uint32_t position = 0;
  std::int32_t frameNumber = 0;
  std::string recordedTime;  // "2010/04/02 15:30:12", as the frame shows it
  std::string note;
};

// Every bookmark of every recording, in the file's order.
struct BookmarkEntry {
  std::string recordingPath;
  FileIdentity identity;
  Bookmark bookmark;
};

// What reading the file gave.
struct BookmarkFileRead {
  std::vector<BookmarkEntry> entries;
  // False when the file holds lines that are not bookmarks: the entries are the lines
  // that are, and the file should be kept aside before it is written again.
  bool whole = true;
};

// The file's text for `entries`, header line first.
std::string BookmarkFileText(const std::vector<BookmarkEntry>& entries);
// The entries of a file's `text`; an empty text is an empty, whole file.
BookmarkFileRead ParseBookmarkFile(const std::string& text);

// Reads the file at `path`; a missing file is an empty, whole one.
BookmarkFileRead ReadBookmarkFile(const std::string& path);
// Writes `entries` as the whole file at `path`, replacing it by rename.
bool WriteBookmarkFile(const std::string& path, const std::vector<BookmarkEntry>& entries);
// Moves a file that could not be read whole to the first free "bookmarks_damaged_N.csv"
// beside it, never over another file; the new name, or empty when it could not be moved.
std::string KeepBookmarkFileAside(const std::string& path);

// True when `entry` belongs to the recording at `path` whose descriptor has `identity`:
// the same file, or where either identity is unknown, the same path.
bool IsBookmarkOf(const BookmarkEntry& entry, const std::string& path, const FileIdentity& identity);

// The bookmarks of the recording open now, kept in the bookmarks file with those of every
// other recording; each change is written at once.
class BookmarkStore {
 public:
  // What opening a recording's bookmarks found.
  struct Opened {
    // Where a file that could not be read whole was kept; empty when it was whole.
    std::string keptAside;
  };

  // Reads the bookmarks file at `filePath` for the recording at `recordingPath` with
  // `identity`. A file with lines that are not bookmarks is moved aside first, and the
  // bookmarks it could read are kept, to be written to a new file with the next change.
  Opened open(const std::string& filePath, const std::string& recordingPath, const FileIdentity& identity);
  // No recording: no bookmarks, and nothing to change.
  void close();
  // The open recording's bookmarks, by position.
  const std::vector<Bookmark>& bookmarks() const { return m_mine; }
  // Adds `bookmark`, in place of one at the same position; false when the file could not
  // be written (the change is then undone).
  bool add(const Bookmark& bookmark);
  bool remove(std::size_t index);
  bool setNote(std::size_t index, const std::string& note);

 private:
  bool save(std::vector<Bookmark> mine);

  std::string m_filePath, m_recordingPath;
  FileIdentity m_identity;
  bool m_open = false;
  std::vector<BookmarkEntry> m_others;
  std::vector<Bookmark> m_mine;
};
