// The platform layer under the file rules, through its own interface: what every
// platform's side must do alike (run on Linux and, cross-built, on Windows).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Each byte is the digit of its own offset, so a read that starts at the wrong place or has the
// wrong length shows at once in the text: 3 bytes from offset 4 can only be "456".
const std::vector<std::uint8_t> kTenBytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Makes one read and returns exactly what it gave. The string is cut to the count read, so a short
// read compares as a shorter text, and a failure becomes "<error>" so that it can't pass for the
// empty read expected at the end of the file.
std::string ReadAt(const FileHandle& file, std::uint64_t offset, std::size_t size) {
  std::string out(size, '\0');
  const long n = ReadSomeAt(file.fd(), offset, out.data(), size);
  if (n < 0) return "<error>";
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(FileSystemTest, PositionedReadsTakeTheirOwnOffsetAndSayWhereTheFileEnds) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.file("ten"), kTenBytes));
  const FileHandle file(OpenDescriptor(dir.file("ten"), OpenMode::Read));
  ASSERT_TRUE(file.isOpen());
  struct Case {
    const char* what;
    std::uint64_t offset;
    std::size_t size;
    std::string expected;
  } cases[] = {
      {"inside the file", 4, 3, "456"},
      {"back at the start after a read further on", 0, 2, "01"},
      {"across the end: only what is there", 8, 5, "89"},
      {"at the end: nothing", 10, 4, ""},
      {"past the end: nothing", 1000, 4, ""},
  };
  // All rows read through the same descriptor, in order. The second row asks for offset 0 after a
  // read at 4, so it would fail if reads went on from where the last one stopped. In the third,
  // only bytes 8 and 9 of the 5 asked for exist.
  for (const Case& c : cases) EXPECT_EQ(ReadAt(file, c.offset, c.size), c.expected) << c.what;
  EXPECT_EQ(file.size(), 10);
}

TEST(FileSystemTest, ANewFileIsMadeOnlyWhereNoNameIs) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.file("taken"), kTenBytes));
  // Cleared first, so that the EEXIST checked below can't be left over from an earlier call.
  errno = 0;
  EXPECT_EQ(OpenDescriptor(dir.file("taken"), OpenMode::CreateNew), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFileBytes(dir.file("taken")), kTenBytes) << "the file at the name is untouched";

  FileHandle made(OpenDescriptor(dir.file("new"), OpenMode::CreateNew));
  ASSERT_TRUE(made.isOpen());
  EXPECT_TRUE(made.writeAt(0, kTenBytes.data(), kTenBytes.size()));
  EXPECT_TRUE(FlushDescriptor(made.fd()));
  EXPECT_TRUE(SetDescriptorSize(made.fd(), 4));
  // The descriptor is taken out of its handle so that the result of the close itself can be
  // checked. The file is read back only after that, and holds the first 4 of the 10 bytes written.
  EXPECT_TRUE(CloseDescriptor(made.release()));
  EXPECT_EQ(ReadFileBytes(dir.file("new")), std::vector<std::uint8_t>(kTenBytes.begin(), kTenBytes.begin() + 4));
}

TEST(FileSystemTest, ANameIsToldMissingRegularOrOtherWithoutOpeningIt) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.file("file"), kTenBytes));
  fs::create_directory(fs::u8path(dir.file("folder")));
  struct Case {
    const char* what;
    std::string name;
    NameKind kind;
  } cases[] = {
      {"a regular file", "file", NameKind::Regular},
      {"a folder", "folder", NameKind::Other},
      {"nothing", "none", NameKind::Missing},
      {"nothing in a folder that is not there", "none/inside", NameKind::Missing},
  };
  // A missing parent folder counts as Missing just like a missing name, so callers need not tell
  // the two apart.
  for (const Case& c : cases) EXPECT_EQ(LookAtName(dir.file(c.name)).kind, c.kind) << c.what;

  const NameInfo file = LookAtName(dir.file("file"));
  // The file was just made under one name, so its link count is 1.
  EXPECT_EQ(file.links, 1u);
  const FileHandle open(OpenDescriptor(dir.file("file"), OpenMode::Read));
  EXPECT_TRUE(SameFile(IdentityOf(open.fd()), file.identity)) << "the open file is the one at the name";
  // The counterexample: a comparison that said yes to everything would pass the check above but
  // fail here.
  EXPECT_FALSE(SameFile(IdentityOf(open.fd()), LookAtName(dir.file("folder")).identity));
}

TEST(FileSystemTest, ASharedLockKeepsOutAnExclusiveOneButNotAnotherShared) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.file("held"), kTenBytes));
  const FileHandle first = OpenHeldForReading(dir.file("held"));
  const FileHandle second = OpenHeldForReading(dir.file("held"));
  ASSERT_TRUE(first.isOpen());
  ASSERT_TRUE(second.isOpen()) << "the player's own second handle still opens";
  EXPECT_TRUE(HoldShared(second));
  // This open has to succeed while both readers hold the file, so that the refusal below comes
  // from the lock and not from a failed open.
  const FileHandle writer(OpenDescriptorSharingAll(dir.file("held")));
  ASSERT_TRUE(writer.isOpen());
  EXPECT_FALSE(TryLock(writer.fd(), LockKind::Exclusive));
}

TEST(FileSystemTest, ADuplicateReadsOnAfterItsSourceIsClosed) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.file("held"), kTenBytes));
  FileHandle source = OpenHeldForReading(dir.file("held"));
  const FileHandle copy(DuplicateDescriptor(source.fd()));
  ASSERT_TRUE(copy.isOpen());
  // Closed before the duplicate is used, so the read and the identity below can't lean on the
  // source descriptor.
  source.close();
  EXPECT_EQ(ReadAt(copy, 2, 3), "234");
  EXPECT_TRUE(SameFile(IdentityOf(copy.fd()), LookAtName(dir.file("held")).identity));
}

TEST(FileSystemTest, RecordLeavesAFileBeingPlayedExactlyAsItIs) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.file("record.tag"), kTenBytes));
  const FileHandle playing = OpenHeldForReading(dir.file("record.tag"));
  ASSERT_TRUE(playing.isOpen());
  FileHandle record;
  EXPECT_EQ(OpenOwnFileEmptied(dir.file("record.tag"), record), OwnFileOutcome::Locked);
  EXPECT_FALSE(record.isOpen());
  // The order inside the open matters: had the file been emptied before the lock was tried, the
  // outcome could still be Locked but these ten bytes would be gone.
  EXPECT_EQ(ReadFileBytes(dir.file("record.tag")), kTenBytes);
}

TEST(FileSystemTest, ARenameReplacesTheNameItLandsOn) {
  TempDir dir;
  const std::vector<std::uint8_t> older{'o', 'l', 'd'};
  ASSERT_TRUE(WriteFileBytes(dir.file("new"), kTenBytes));
  ASSERT_TRUE(WriteFileBytes(dir.file("target"), older));
  EXPECT_TRUE(RenameOver(dir.file("new"), dir.file("target")));
  EXPECT_EQ(ReadFileBytes(dir.file("target")), kTenBytes);
  EXPECT_EQ(LookAtName(dir.file("new")).kind, NameKind::Missing);
  EXPECT_TRUE(FlushFolder(dir.path()));
  EXPECT_TRUE(RemoveName(dir.file("target")));
  // Removing is idempotent: the name went in the call before, and a second call still reports
  // success.
  EXPECT_TRUE(RemoveName(dir.file("target"))) << "nothing there is no failure";
}

TEST(FileSystemTest, NamesInAnyScriptAreWrittenReadAndFound) {
  TempDir dir;
  const std::string folder = dir.file("Aufnahmen Ü 录像");
  ASSERT_TRUE(MakeFolderAt(folder));
  EXPECT_TRUE(MakeFolderAt(folder)) << "an existing folder is fine";
  const std::string sep(1, kPathSeparator);
  const std::string picture = folder + sep + "Bild é 图片.jpg";
  EXPECT_EQ(WriteNewFile(picture, kTenBytes.data(), kTenBytes.size()), NewFileOutcome::Written);
  EXPECT_EQ(WriteNewFile(picture, kTenBytes.data(), kTenBytes.size()), NewFileOutcome::Exists);
  // Checked through the standard library with the same UTF-8 path, so a name garbled the same way
  // by the project's own write and read would still be noticed.
  EXPECT_TRUE(fs::exists(fs::u8path(picture))) << "the name on disk is the one given";
  const FileHandle read = OpenOwnFileForReading(picture);
  ASSERT_TRUE(read.isOpen());
  EXPECT_EQ(ReadAt(read, 0, 10), "0123456789");

  const std::vector<std::uint8_t> clock{'T', ':', 1, 2, 3};
  const std::string clockFile = folder + sep + "timesync.bin";
  EXPECT_TRUE(ReplaceWholeFile(clockFile, clock.data(), clock.size()));
  // The first call made the file, this one replaces it with longer content (10 bytes over 5), so
  // both the new and the existing target are covered.
  EXPECT_TRUE(ReplaceWholeFile(clockFile, kTenBytes.data(), kTenBytes.size()));
  EXPECT_EQ(ReadFileBytes(clockFile), kTenBytes);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder)))
    names.push_back(entry.path().filename().u8string());
  // The two names are the picture and the clock file. Anything more would be a leftover of one of
  // the two replacements.
  EXPECT_EQ(names.size(), 2u) << "no temporary file is left beside the clock file";
}

}  // namespace
