/*
 * Turns bookmarks into CSV text and back, and holds the open recording's bookmarks apart from the
 * rest. BookmarkStore::open() reads the file and splits its entries into m_mine, sorted by
 * position, and m_others, kept just to be written back. add(), remove() and setNote() change a
 * copy of m_mine and pass it to save(), which writes m_others and the copy together and adopts the
 * copy once the write has succeeded. These three return false until open() has been called.
 */
#include "recording/bookmark_file.h"

#include <algorithm>
#include <charconv>

#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/recording_format.h"

namespace {

constexpr char kHeaderLine[] = "recording,device,file,position,frame_number,recorded_time,note";
// Far more than a reviewer writes by hand; a larger file is not a bookmarks file.
constexpr std::int64_t kLargestFile = 16 * 1024 * 1024;

// A field quoted where it holds a separator, a quote or a line break.
std::string CsvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // A quote inside the field is doubled, so say "hi" becomes "say ""hi""" and CsvRecords() can
    // tell it from the closing one.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Splits the records of `text` into fields; false for a quote left open.
bool CsvRecords(const std::string& text, std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> fields{std::string()};
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      // A quote opens a quoted stretch anywhere in a field: ab"c,d" reads as the one field abc,d.
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n' || c == '\r') {
      // CR LF is one break; taken as two, it would add a record with a single empty field, which
      // ParseBookmarkFile() counts as damage.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      records.push_back(std::move(fields));
      fields = {std::string()};
    } else {
      fields.back() += c;
    }
  }
  if (quoted) return false;
  // A last line without a break still counts, while the lone empty field left after a final break
  // is dropped.
  if (fields.size() > 1 || !fields[0].empty()) records.push_back(std::move(fields));
  return true;
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not belong to the number, so 12x fails the
  // pointer check; a number too large for the type fails by its error code.
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

std::string BookmarkFileText(const std::vector<BookmarkEntry>& entries) {
  std::string text = std::string(kHeaderLine) + "\n";
  for (const BookmarkEntry& e : entries) {
    text += CsvField(e.recordingPath) + "," + std::to_string(e.identity.device) + "," +
            std::to_string(e.identity.file) + "," + std::to_string(e.bookmark.position) + "," +
            std::to_string(e.bookmark.frameNumber) + "," + CsvField(e.bookmark.recordedTime) + "," +
            CsvField(e.bookmark.note) + "\n";
  }
  return text;
}

BookmarkFileRead ParseBookmarkFile(const std::string& text) {
  BookmarkFileRead read;
  if (text.empty()) return read;
  std::vector<std::vector<std::string>> records;
  if (!CsvRecords(text, records)) read.whole = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::vector<std::string>& f = records[i];
    if (i == 0) {
      if (f.size() != 7 || f[0] != "recording") read.whole = false;
      continue;
    }
    BookmarkEntry e;
    if (f.size() != 7 || f[0].empty() || !ParseNumber(f[1], e.identity.device) ||
        !ParseNumber(f[2], e.identity.file) || !ParseNumber(f[3], e.bookmark.position) ||
        !ParseNumber(f[4], e.bookmark.frameNumber) || e.bookmark.position >= kMaxFrameCount) {
      // A bad line marks the file but does not end the reading, so good lines after it are kept.
      read.whole = false;
      continue;
    }
    e.recordingPath = f[0];
    // The known flag has no column: device and file both 0 read as an unknown identity, which
    // IsBookmarkOf() matches by path.
    e.identity.known = e.identity.device != 0 || e.identity.file != 0;
    e.bookmark.recordedTime = f[5];
    e.bookmark.note = f[6];
    read.entries.push_back(std::move(e));
  }
  return read;
}

BookmarkFileRead ReadBookmarkFile(const std::string& path) {
  // Asked before opening, since a file that fails to open is reported as not whole and a missing
  // one must not be.
  if (LookAtName(path).kind == NameKind::Missing) return {};
  FileHandle file = OpenOwnFileForReading(path);
  const std::int64_t size = file.isOpen() ? DescriptorSize(file.fd()) : -1;
  if (size < 0 || size > kLargestFile) return {{}, false};
  std::string text(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !file.readAt(0, text.data(), text.size())) return {{}, false};
  return ParseBookmarkFile(text);
}

bool WriteBookmarkFile(const std::string& path, const std::vector<BookmarkEntry>& entries) {
  const std::string text = BookmarkFileText(entries);
  return ReplaceWholeFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string KeepBookmarkFileAside(const std::string& path) {
  const std::string prefix = FolderOf(path) + kPathSeparator + "bookmarks_damaged_";
  return FirstNumberedName(prefix, ".csv", [&path](const std::string& name) {
    return RenameWithoutReplacing(path, name);
  });
}

bool IsBookmarkOf(const BookmarkEntry& entry, const std::string& path, const FileIdentity& identity) {
  // Identity goes before path: a renamed recording keeps its bookmarks, and a different file now
  // at the old path does not take them over.
  if (entry.identity.known && identity.known) return SameFile(entry.identity, identity);
  return entry.recordingPath == path;
}

BookmarkStore::Opened BookmarkStore::open(const std::string& filePath, const std::string& recordingPath,
                                          const FileIdentity& identity) {
  close();
  m_filePath = filePath;
  m_recordingPath = recordingPath;
  m_identity = identity;
  m_open = true;
  Opened opened;
  // Read before the file may be moved aside below; after that move the entries live in memory
  // until the next save().
  BookmarkFileRead read = ReadBookmarkFile(filePath);
  // Only a file is moved aside: anything else at the name (a folder) is left where it is,
  // and writing the bookmarks then fails with a message.
  if (!read.whole && LookAtName(filePath).kind == NameKind::Regular) opened.keptAside = KeepBookmarkFileAside(filePath);
  for (BookmarkEntry& entry : read.entries) {
    if (IsBookmarkOf(entry, recordingPath, identity)) {
      m_mine.push_back(std::move(entry.bookmark));
    } else {
      m_others.push_back(std::move(entry));
    }
  }
  // The binary search in add() needs this order; entries at the same position stay in the file's
  // order.
  std::stable_sort(m_mine.begin(), m_mine.end(),
                   [](const Bookmark& a, const Bookmark& b) { return a.position < b.position; });
  return opened;
}

void BookmarkStore::close() {
  m_open = false;
  m_others.clear();
  m_mine.clear();
}

bool BookmarkStore::add(const Bookmark& bookmark) {
  if (!m_open) return false;
  std::vector<Bookmark> mine = m_mine;
  // With positions 10, 20 and 30, a bookmark at 20 replaces the second, and one at 25 is inserted
  // before 30.
  auto at = std::lower_bound(mine.begin(), mine.end(), bookmark.position,
                             [](const Bookmark& b, std::uint32_t position) { return b.position < position; });
  if (at != mine.end() && at->position == bookmark.position) {
    *at = bookmark;
  } else {
    mine.insert(at, bookmark);
  }
  return save(std::move(mine));
}

bool BookmarkStore::remove(std::size_t index) {
  if (!m_open || index >= m_mine.size()) return false;
  std::vector<Bookmark> mine = m_mine;
  mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(index));
  return save(std::move(mine));
}

bool BookmarkStore::setNote(std::size_t index, const std::string& note) {
  if (!m_open || index >= m_mine.size()) return false;
  std::vector<Bookmark> mine = m_mine;
  mine[index].note = note;
  return save(std::move(mine));
}

bool BookmarkStore::save(std::vector<Bookmark> mine) {
  std::vector<BookmarkEntry> all = m_others;
  // Written with the current path and identity, so an entry matched by identity under an older
  // path gets the new path here.
  for (const Bookmark& bookmark : mine) all.push_back({m_recordingPath, m_identity, bookmark});
  if (!WriteBookmarkFile(m_filePath, all)) return false;
  m_mine = std::move(mine);
  return true;
}
