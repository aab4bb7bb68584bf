// What the Windows side of the file rules adds to the common one: a file the player
// holds cannot be written, emptied or deleted by anyone while it is held, yet others
// may still read it; drive letters stand for volumes; an export's staged files are hidden
// and go at their last close until they are kept.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "export/staged_files.h"
#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "tests/test_support.h"
#include "timesync/volumes.h"

namespace {

// The W functions of Windows take UTF-16, while paths here are UTF-8 strings. Going through
// QString keeps names such as 录像 whole whatever the system's code page is.
std::wstring Wide(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }

// Another program's open of `path` with the access and sharing it asks for.
bool OthersCanOpen(const std::string& path, DWORD access) {
  // Sharing of reads, writes and deletes is all offered, so this open doesn't object to what
  // others already do with the file. For a file that exists, a refusal then comes from what its
  // holder withholds. OPEN_EXISTING keeps the probe from making a file.
  const HANDLE h = ::CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

TEST(FileSystemWindowsTest, AHeldRecordingIsNeitherWrittenNorEmptiedNorDeleted) {
  TempDir dir;
  const std::string path = dir.file("Aufnahme 录像.tag");
  const std::vector<std::uint8_t> bytes(4096, 0x5A);
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  {
    // The hold lasts to the end of this inner block; the check after the block needs the handle
    // closed.
    const FileHandle held = OpenHeldForReading(path);
    ASSERT_TRUE(held.isOpen());
    struct Case {
      const char* what;
      DWORD access;
      bool opens;
    } cases[] = {
        {"another reader", GENERIC_READ, true},
        {"a writer", GENERIC_WRITE, false},
        {"one that would delete it", DELETE, false},
    };
    for (const Case& c : cases) EXPECT_EQ(OthersCanOpen(path, c.access), c.opens) << c.what;
    // Deleting by name needs the same delete access that the last row was refused, so it fails
    // too.
    EXPECT_FALSE(::DeleteFileW(Wide(path).c_str()));
    EXPECT_FALSE(WriteWholeFile(path, bytes.data(), 10)) << "not even the player's own writes";
    // Reading stays allowed during the hold, and shows that the refused 10-byte write left all
    // 4096 bytes as they were.
    EXPECT_EQ(ReadFileBytes(path), bytes);
  }
  EXPECT_TRUE(OthersCanOpen(path, GENERIC_WRITE)) << "let go once the player closes it";
}

TEST(FileSystemWindowsTest, AFileAnotherHoldsForWritingIsStillOpenedForReading) {
  TempDir dir;
  const std::string path = dir.file("record.tag");
  ASSERT_TRUE(WriteFileBytes(path, std::vector<std::uint8_t>(100, 1)));
  FileHandle record;
  ASSERT_EQ(OpenOwnFileEmptied(path, record), OwnFileOutcome::Opened);
  const std::vector<std::uint8_t> block(64, 7);
  // Written before the reader opens, so there are 64 bytes to find. The 100 bytes put there first
  // were emptied away by the open above.
  ASSERT_TRUE(record.writeAt(0, block.data(), block.size()));
  const FileHandle reader = OpenHeldForReading(path);
  ASSERT_TRUE(reader.isOpen()) << "the hold of the other never stops the opening";
  EXPECT_FALSE(HoldShared(reader)) << "but the recording's exclusive lock stands";
  std::vector<std::uint8_t> read(block.size());
  // On Windows a byte-range lock also bars reads of its range through other handles, so an
  // exclusive lock laid over the recorded data would make this read fail.
  EXPECT_TRUE(reader.readAt(0, read.data(), read.size())) << "and what is recorded can be read meanwhile";
  EXPECT_EQ(read, block);
}

TEST(FileSystemWindowsTest, DriveLettersAreTheVolumes) {
  const std::vector<Volume> volumes = MountedVolumes();
  ASSERT_FALSE(volumes.empty());
  bool sawC = false;
  for (const Volume& v : volumes) {
    // Has to stop the test on failure, since the next line indexes both characters. A root is a
    // lower-case letter and a colon, with no slash: "c:".
    ASSERT_EQ(v.root.size(), 2) << v.root.toStdString();
    EXPECT_TRUE(v.root[0].isLower() && v.root[1] == ':') << v.root.toStdString();
    EXPECT_TRUE(IsMountedRoot(v.root.toStdString())) << v.root.toStdString();
    if (v.removable) EXPECT_TRUE(v.label.isEmpty()) << "a removable drive shows by its letter";
    sawC = sawC || v.root == "c:";
  }
  // The test counts on a machine with a C: drive and with nothing mounted at Q:.
  EXPECT_TRUE(sawC);
  EXPECT_FALSE(IsMountedRoot("q:")) << "no drive at that letter";
  const int c = VolumeIndexFor(volumes, "c:");
  EXPECT_GE(c, 0);
  // The roots in the list are lower case, so the lookup has to fold the letter and ignore the rest
  // of the path: "C:/Users/..." must give the same index as "c:".
  EXPECT_EQ(VolumeIndexFor(volumes, "C:/Users/someone/Pictures"), c) << "letters in either case";
  EXPECT_EQ(VolumeIndexFor(volumes, "C:\\Users\\someone"), c) << "Windows's own separators";
  EXPECT_EQ(VolumeIndexFor(volumes, "C:\\"), c) << "the drive's root as the program starts in it";
}

// Everything in `folder`, each with its attributes.
std::vector<std::pair<std::string, DWORD>> AttributesIn(const std::string& folder) {
  std::vector<std::pair<std::string, DWORD>> found;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
    // A failed query is stored as INVALID_FILE_ATTRIBUTES rather than dropped, so the count of
    // entries stays right and callers can judge the value. The order of entries is whatever the
    // directory gives, so callers check each entry and not positions.
    found.emplace_back(entry.path().filename().u8string(), ::GetFileAttributesW(entry.path().c_str()));
  }
  return found;
}

// While written, each staged file has a hidden marked name; kept, it is a plain file
// under its final name that stays after its handle closes.
TEST(FileSystemWindowsTest, AStagedFileIsHiddenAndGoesAtItsCloseUntilKept) {
  TempDir dir;
  const std::vector<std::string> finals{dir.file("Aufnahme 录像.avi"), dir.file("Aufnahme 录像.txt")};
  const std::vector<std::uint8_t> bytes(100000, 0x33);
  {
    StagedFiles staged(finals);
    ASSERT_TRUE(staged.create());
    EXPECT_TRUE(staged.goneIfKilled()) << "the folder takes the mark";
    EXPECT_FALSE(staged.unnamed()) << "Windows names every file";
    // Every staged file gets content before the folder is listed, so the names and attributes seen
    // below are those of files in the middle of being written.
    for (std::size_t i = 0; i < finals.size(); ++i) ASSERT_TRUE(staged.file(i).writeAt(0, bytes.data(), bytes.size()));
    const auto staging = AttributesIn(dir.path());
    ASSERT_EQ(staging.size(), finals.size());
    for (const auto& [name, attributes] : staging) {
      EXPECT_EQ(name.front(), '.') << name;
      // INVALID_FILE_ATTRIBUTES has all bits set and would pass the hidden mask by itself, so it
      // is ruled out first.
      EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)) << name;
    }
    // Kept while the object is still alive; the block then ends, and the checks that follow show
    // that its destruction no longer takes the files away.
    ASSERT_EQ(staged.commit([] { return true; }), StagedFiles::Commit::Placed);
  }
  const auto kept = AttributesIn(dir.path());
  ASSERT_EQ(kept.size(), finals.size());
  for (const auto& [name, attributes] : kept) {
    // Both final names begin with "A" and the staging names with a dot, so one character tells
    // whether the rename took place.
    EXPECT_EQ(name.front(), 'A') << name;
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_HIDDEN) << name;
  }
  for (const std::string& path : finals) {
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // Asks for write and delete access together, which a handle still holding the file without
    // sharing them would refuse.
    EXPECT_TRUE(OthersCanOpen(path, GENERIC_WRITE | DELETE)) << "let go once kept";
  }
}

}  // namespace
