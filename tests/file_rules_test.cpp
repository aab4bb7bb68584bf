// The file rules one call at a time: what each leaves at a name, whatever stood there.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "recording/file_rules.h"
#include "recording/previous_record.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// The three contents differ in bytes and length, so a check tells which one survived. kOld has
// 5000 bytes and kNew 4, so a write that does not cut the file leaves a tail that the comparison
// catches.
const std::vector<std::uint8_t> kOld(5000, 0x11);
const std::vector<std::uint8_t> kOther{9, 9, 9};
const std::vector<std::uint8_t> kNew{1, 2, 3, 4};

// A folder with `other.bin` in it, the file a link at the name leads to.
struct Folder {
  // Must stay declared before the two paths: members are built in declaration order, and both
  // initialisers call dir.file.
  TempDir dir;
  std::string name = dir.file("own.bin");
  std::string other = dir.file("other.bin");
  Folder() { WriteFileBytes(other, kOther); }
  // Gives the bare names of the direct entries. A set is used because directory iteration has no
  // fixed order, and comparing it whole catches a leftover file as well as a missing one.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(dir.path())) found.insert(e.path().filename().string());
    return found;
  }
};

// True when `path` is the player's own kind of file: regular, with one name.
bool IsOwnFile(const std::string& path) {
  const NameInfo found = LookAtName(path);
  // A hard link made by SecondName brings the count to 2, so this stays false until the name has a
  // file to itself.
  return found.kind == NameKind::Regular && found.links == 1;
}

// True when another open of `path` could take an exclusive lock on it now.
bool FreeToLock(const std::string& path) {
  FileHandle other(OpenDescriptorSharingAll(path));
  // A failed open also gives false, so isOpen is tested before the descriptor is used. Sharing
  // everything at the open leaves the lock to decide the answer.
  return other.isOpen() && TryLock(other.fd(), LockKind::Exclusive);
}

// What can stand at the player's own name before a call. Each returns a handle that is
// held, lock and all, until the case is over.
struct Arrangement {
  const char* description;
  std::function<FileHandle(Folder&)> arrange;
};

// The empty handle means that nothing is held during the case; what matters is only what stands on
// disk.
FileHandle Nothing(Folder&) { return {}; }
FileHandle OldFile(Folder& f) {
  WriteFileBytes(f.name, kOld);
  return {};
}
// The link leads to other.bin, so a write that followed it would show up there as changed bytes.
FileHandle SymbolicLink(Folder& f) {
  fs::create_symlink(f.other, f.name);
  return {};
}
// Both names are now one file, so emptying or writing own.bin in place would change other.bin too.
// Only putting a new file at the name keeps them apart.
FileHandle SecondName(Folder& f) {
  fs::create_hard_link(f.other, f.name);
  return {};
}
// A plain blocking open of a FIFO waits for the other end, so code that opens the name without
// looking first would hang the test.
FileHandle Fifo(Folder& f) {
  EXPECT_TRUE(MakeFifo(f.name));
  return {};
}
FileHandle SubFolder(Folder& f) {
  fs::create_directory(f.name);
  return {};
}
FileHandle HeldByAnother(Folder& f) {
  WriteFileBytes(f.name, kOld);
  FileHandle held(OpenDescriptor(f.name, OpenMode::Read));
  // A shared lock is enough to refuse an exclusive one. Returning the handle passes the lock on to
  // the caller, which keeps it through the call under test.
  EXPECT_TRUE(TryLock(held.fd(), LockKind::Shared));
  return held;
}
// A reader that took no lock, as a player that opened the file while another held it
// exclusively: it shares writing, so nothing at the opening keeps a writer out.
FileHandle ReadByAnotherWithoutALock(Folder& f) {
  WriteFileBytes(f.name, kOld);
  FileHandle reader(OpenDescriptorSharingAll(f.name));
  EXPECT_TRUE(reader.isOpen());
  return reader;
}

// What no one but Linux can put at a name: a symbolic link (on Windows a right users do
// not have) and a FIFO.
constexpr const char* kLinuxOnlyArrangements = "symbolic links need a right users do not have, and there are no FIFOs";

// `after` is compared for Opened and Locked. A Failed case must end with a folder at the name, so
// its `after` is not read.
struct OpenEmptiedCase {
  Arrangement before;
  OwnFileOutcome outcome;
  std::vector<std::uint8_t> after;  // at the name, when it is still a file
};

// Runs one case in a fresh folder: arranges the name, calls OpenOwnFileEmptied with a handle that
// is already open, checks what must hold for every outcome, then what belongs to the expected one.
void CheckOpenOwnFileEmptied(const OpenEmptiedCase& c) {
  SCOPED_TRACE(c.before.description);
  Folder f;
  // Not read again, but its lifetime keeps the other holder's file open, and its lock if it has
  // one, until the checks are over.
  const FileHandle held = c.before.arrange(f);
  FileHandle file(OpenDescriptor(f.other, OpenMode::Read));  // an earlier handle, always let go
  EXPECT_EQ(OpenOwnFileEmptied(f.name, file), c.outcome);
  EXPECT_EQ(ReadFileBytes(f.other), kOther) << "a file the name led to was changed";
  EXPECT_EQ(f.names(), (std::set<std::string>{"own.bin", "other.bin"}));
  switch (c.outcome) {
    case OwnFileOutcome::Opened:
      ASSERT_TRUE(file.isOpen());
      EXPECT_TRUE(IsOwnFile(f.name));
      EXPECT_EQ(ReadFileBytes(f.name), c.after);
      EXPECT_FALSE(FreeToLock(f.name)) << "not held exclusively";
      // The same probe before and after the close shows that the refusal came from this handle's
      // lock and ended with it.
      file.close();
      EXPECT_TRUE(FreeToLock(f.name));
      break;
    case OwnFileOutcome::Locked:
      // The handle came in open on other.bin, so a refusal has to close the earlier file and not
      // merely skip opening a new one.
      EXPECT_FALSE(file.isOpen());
      EXPECT_EQ(ReadFileBytes(f.name), c.after);
      break;
    case OwnFileOutcome::Failed:
      EXPECT_FALSE(file.isOpen());
      EXPECT_TRUE(fs::is_directory(f.name));
      break;
  }
}

TEST(FileRulesTest, OpenOwnFileEmptiedLeavesAnEmptyLockedOwnFileOrNothingTouched) {
  const OpenEmptiedCase cases[] = {
      {{"nothing at the name: made", Nothing}, OwnFileOutcome::Opened, {}},
      {{"an older recording: emptied in place", OldFile}, OwnFileOutcome::Opened, {}},
      {{"a second name of another file: the name replaced", SecondName}, OwnFileOutcome::Opened, {}},
      {{"a file another holder has locked: left exactly as it is", HeldByAnother}, OwnFileOutcome::Locked, kOld},
      {{"a file another reads without a lock: left exactly as it is", ReadByAnotherWithoutALock},
       OwnFileOutcome::Locked, kOld},
      {{"a folder at the name: kept", SubFolder}, OwnFileOutcome::Failed, {}},
  };
  for (const auto& c : cases) CheckOpenOwnFileEmptied(c);
}

TEST(FileRulesTest, OpenOwnFileEmptiedReplacesALinkOrAFifo) {
  SKIP_ON_WINDOWS(kLinuxOnlyArrangements);
  const OpenEmptiedCase cases[] = {
      {{"a symbolic link: the link replaced, its file untouched", SymbolicLink}, OwnFileOutcome::Opened, {}},
      {{"a FIFO: replaced without blocking", Fifo}, OwnFileOutcome::Opened, {}},
  };
  for (const auto& c : cases) CheckOpenOwnFileEmptied(c);
}

// Here the folder part of the path is at fault, unlike the case above where a folder stands at the
// name itself.
TEST(FileRulesTest, OpenOwnFileEmptiedFailsWhereNoFileCanBe) {
  TempDir dir;
  WriteFileBytes(dir.file("plain"), {1});
  const struct {
    const char* description;
    std::string path;
  } cases[] = {
      {"a folder that does not exist", dir.file("missing/own.bin")},
      {"a plain file where the folder should be", dir.file("plain/own.bin")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    FileHandle file;
    EXPECT_EQ(OpenOwnFileEmptied(c.path, file), OwnFileOutcome::Failed);
    EXPECT_FALSE(file.isOpen());
  }
  // The file used as a folder must keep its single byte; failing must not replace it with a real
  // folder.
  EXPECT_EQ(ReadFileBytes(dir.file("plain")), std::vector<std::uint8_t>{1});
}

struct ReplaceCase {
  Arrangement before;
  bool replaced;
};

// Expects a new file to take the name rather than a write through it: other.bin must keep kOther
// even when own.bin was a link to it or its second name.
void CheckReplaceWholeFile(const ReplaceCase& c) {
  SCOPED_TRACE(c.before.description);
  Folder f;
  const FileHandle held = c.before.arrange(f);
  EXPECT_EQ(ReplaceWholeFile(f.name, kNew.data(), kNew.size()), c.replaced);
  EXPECT_EQ(ReadFileBytes(f.other), kOther) << "a file the name led to was changed";
  EXPECT_EQ(f.names(), (std::set<std::string>{"own.bin", "other.bin"})) << "a temporary file left behind";
  if (c.replaced) {
    EXPECT_TRUE(IsOwnFile(f.name));
    EXPECT_EQ(ReadFileBytes(f.name), kNew);
  } else if (!fs::is_directory(f.name)) {
    // Reached when a file that another holder has open may not be replaced; the refusal must leave
    // all 5000 old bytes at the name.
    EXPECT_EQ(ReadFileBytes(f.name), kOld) << "the name keeps neither its folder nor its old file";
  }
}

TEST(FileRulesTest, ReplaceWholeFileGivesTheNameANewFileOrKeepsTheOldOne) {
  const ReplaceCase cases[] = {
      {{"nothing at the name", Nothing}, true},
      {{"an older, longer file", OldFile}, true},
      {{"a second name of another file: the name replaced", SecondName}, true},
      // Windows lets no one replace a file another holds open.
      {{"a file another holder has open and locked", HeldByAnother}, !kOpenFilesBlockOthers},
      {{"a folder at the name: kept", SubFolder}, false},
  };
  for (const auto& c : cases) CheckReplaceWholeFile(c);
}

TEST(FileRulesTest, ReplaceWholeFileReplacesALinkOrAFifo) {
  SKIP_ON_WINDOWS(kLinuxOnlyArrangements);
  const ReplaceCase cases[] = {
      {{"a symbolic link: the link replaced, its file untouched", SymbolicLink}, true},
      {{"a FIFO", Fifo}, true},
  };
  for (const auto& c : cases) CheckReplaceWholeFile(c);
}

// Between two writes, something happens at the name of the file held open.
struct KeptCase {
  const char* description;
  std::function<void(Folder&)> meanwhile;
  // False means a folder ends up at the name, which is what the checks for a refused write expect
  // to find and remove.
  bool written;
  // Where the first write's file went, and what it must still hold; empty when it is gone.
  std::string movedName;
};

// Writes kOld, disturbs the name, then writes kNew through the same KeptOwnFile. The second write
// must reach whatever file belongs at the name now, not the one opened by the first write.
void CheckKeptOwnFile(const KeptCase& c) {
  SCOPED_TRACE(c.description);
  Folder f;
  KeptOwnFile kept;
  ASSERT_TRUE(kept.writeWhole(f.name, kOld.data(), kOld.size()));
  ASSERT_EQ(ReadFileBytes(f.name), kOld);
  c.meanwhile(f);
  EXPECT_EQ(kept.writeWhole(f.name, kNew.data(), kNew.size()), c.written);
  EXPECT_EQ(ReadFileBytes(f.other), kOther) << "a file a link led to was changed";
  if (!c.movedName.empty()) {
    // When the file was given a second name, this and the kNew check below together show that the
    // two names no longer share one file.
    EXPECT_EQ(ReadFileBytes(f.dir.file(c.movedName)), kOld) << "written under another name";
  }
  if (c.written) {
    ASSERT_TRUE(IsOwnFile(f.name)) << "not the player's own file at the name";  // a FIFO would block the read
    EXPECT_EQ(ReadFileBytes(f.name), kNew);
  } else {
    EXPECT_TRUE(fs::is_directory(f.name));
    // Once the name is free again, the next write makes the file.
    fs::remove(f.name);
    // The same object is used again, so a refused write must not leave it tied to the file that
    // was removed.
    EXPECT_TRUE(kept.writeWhole(f.name, kNew.data(), kNew.size()));
    EXPECT_EQ(ReadFileBytes(f.name), kNew);
  }
}

TEST(FileRulesTest, AKeptOwnFileWritesOnlyTheOwnFileAtItsNameNow) {
  const KeptCase cases[] = {
      {"nothing: the longer old content is cut", [](Folder&) {}, true, ""},
      {"the file renamed away and another put at the name",
       [](Folder& f) {
         fs::rename(f.name, f.dir.file("moved.bin"));
         // This is a regular file with one name, so it counts as the player's own although `kept`
         // never wrote it, and it must end up holding kNew.
         WriteFileBytes(f.name, kOther);
       },
       true, "moved.bin"},
      {"the file removed", [](Folder& f) { fs::remove(f.name); }, true, ""},
      {"a second name given to the file",
       [](Folder& f) { fs::create_hard_link(f.name, f.dir.file("moved.bin")); }, true, "moved.bin"},
      {"the file removed and a folder put at the name",
       [](Folder& f) {
         // The name has to be free first, since a folder cannot be created where a file stands.
         fs::remove(f.name);
         fs::create_directory(f.name);
       },
       false, ""},
  };
  for (const auto& c : cases) CheckKeptOwnFile(c);
}

TEST(FileRulesTest, AKeptOwnFileNeverWritesThroughALinkOrIntoAFifo) {
  SKIP_ON_WINDOWS(kLinuxOnlyArrangements);
  const KeptCase cases[] = {
      {"the file renamed away and a symbolic link put at the name",
       [](Folder& f) {
         fs::rename(f.name, f.dir.file("moved.bin"));
         // The moved file must keep kOld and the link's target kOther, so the new bytes may go to
         // neither file `kept` could reach by mistake.
         fs::create_symlink(f.other, f.name);
       },
       true, "moved.bin"},
      {"the file removed and a FIFO put at the name",
       [](Folder& f) {
         fs::remove(f.name);
         EXPECT_TRUE(MakeFifo(f.name));
       },
       true, ""},
  };
  for (const auto& c : cases) CheckKeptOwnFile(c);
}

// One KeptOwnFile makes three writes: to own.bin, to own.bin again after another writer changed
// it, and to second.bin.
TEST(FileRulesTest, AKeptOwnFileFollowsAnotherWriterAndANewPath) {
  Folder f;
  KeptOwnFile kept;
  ASSERT_TRUE(kept.writeWhole(f.name, kNew.data(), kNew.size()));
  // Another player in the same folder writes a longer picture into the same file.
  ASSERT_TRUE(WriteWholeFile(f.name, kOld.data(), kOld.size()));
  // The file grew from 4 to 5000 bytes since the last write. Cutting by a remembered length of 4
  // would see nothing to cut and leave 4996 of the other writer's bytes behind.
  EXPECT_TRUE(kept.writeWhole(f.name, kNew.data(), kNew.size()));
  EXPECT_EQ(ReadFileBytes(f.name), kNew) << "the other writer's longer content was not cut";
  // Given another path, the file there is written and the first one left alone.
  const std::string second = f.dir.file("second.bin");
  EXPECT_TRUE(kept.writeWhole(second, kOld.data(), kOld.size()));
  EXPECT_EQ(ReadFileBytes(second), kOld);
  EXPECT_EQ(ReadFileBytes(f.name), kNew);
}

TEST(FileRulesTest, AReplacementThatCannotBeMadeWholeKeepsTheOlderFileExactly) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  Folder f;
  WriteFileBytes(f.name, kNew);
  const std::vector<std::uint8_t> larger(100000, 0x22);
  {
    // Half of the 100000 bytes fit, so the write breaks off partway, when part of the new content
    // may already be on disk. The block keeps the limit to this one call.
    FileSizeLimit fullDisk(50000);
    EXPECT_FALSE(ReplaceWholeFile(f.name, larger.data(), larger.size()));
  }
  EXPECT_EQ(ReadFileBytes(f.name), kNew);
  EXPECT_EQ(f.names(), (std::set<std::string>{"own.bin", "other.bin"})) << "a temporary file left behind";
}

TEST(FileRulesTest, AReplacementInAFolderThatIsNotThereLeavesNothing) {
  TempDir empty;
  EXPECT_FALSE(ReplaceWholeFile(empty.file("missing/own.bin"), kNew.data(), kNew.size()));
  // An empty folder shows that neither `missing` nor a temporary file was created on the way to
  // failing.
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST(FileRulesTest, TheMountTableNamesEachMountPoint) {
  // Lines in the form of Linux's mountinfo, whose fifth field is the mount point, with a blank
  // written as \040 and a backslash as \134. The last line has no such field and must match
  // nothing.
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:17 / /media/user/MY\\040CARD rw,nosuid shared:20 - vfat /dev/sdb1 rw\n"
      "41 22 0:5 / /mnt/back\\134slash rw - ext4 /dev/sdc1 rw\n"
      "garbage\n";
  struct Row {
    const char* description;
    const char* root;
    bool mounted;
  } rows[] = {
      {"the system root", "/", true},
      {"a card whose label has a blank", "/media/user/MY CARD", true},
      {"the same with a trailing separator", "/media/user/MY CARD/", true},
      {"a backslash in the mount point", "/mnt/back\\slash", true},
      {"the folder a card was mounted on is not itself a mount", "/media/user", false},
      {"a name that only starts like a mount point", "/media/user/MY", false},
      {"the escaped form is not the name", "/media/user/MY\\040CARD", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.description);
    // The root is a plain path, so the table's field has to be unescaped and then compared whole.
    // /media/user/MY is the start of a mount point and still gives false, while a trailing
    // separator makes no difference.
    EXPECT_EQ(MountTableHasRoot(table, r.root), r.mounted);
  }
  EXPECT_FALSE(MountTableHasRoot("", "/"));
}

TEST(FileRulesTest, AnEmptyFolderLeftBehindIsNoMountedVolume) {
  TempDir dir;
  // The root of the volume the folder is on: "/", or its drive on Windows.
  const std::string driveName = fs::u8path(dir.path()).root_name().u8string();
  // On Linux a path has no root name, so "/" is asked for; on Windows the drive is passed without
  // a trailing separator.
  EXPECT_TRUE(IsMountedRoot(driveName.empty() ? "/" : driveName));
  // The folder exists but lies on its parent's volume, as a card's mount folder does once the card
  // is gone. Existing is therefore not enough to count as mounted.
  EXPECT_FALSE(IsMountedRoot(dir.path()));
  EXPECT_FALSE(IsMountedRoot(dir.file("absent")));
}

}  // namespace

namespace {

// Three times 65536 bytes and 100 more, 196708 in all. keptFrames must count 3, yet the copy must
// hold the odd 100 bytes too.
const std::vector<std::uint8_t> kPrevious(3 * 65536 + 100, 0x44);

struct KeepCase {
  const char* description;
  // Each case makes the opening call itself, so it can hold a reader or a size limit around
  // exactly that call.
  std::function<OwnFileOutcome(const std::string& record, PreviousRecordKeeper& keeper, FileHandle& file)> start;
  OwnFileOutcome outcome;
  bool kept;
};

// Passes a keeper for record.tag to the opening and then accepts two end states: a whole copy in
// record_1.tag with record.tag emptied, or no copy and record.tag as it was.
void CheckPreviousRecordKept(const KeepCase& c) {
  SCOPED_TRACE(c.description);
  TempDir dir;
  const std::string record = dir.file("record.tag");
  WriteFileBytes(record, kPrevious);
  PreviousRecordKeeper keeper(record);
  FileHandle file;
  EXPECT_EQ(c.start(record, keeper, file), c.outcome);
  std::set<std::string> expected{"record.tag"};
  if (c.kept) {
    expected.insert("record_1.tag");
    EXPECT_EQ(keeper.keptAs(), dir.file("record_1.tag"));
    EXPECT_EQ(keeper.keptFrames(), 3u);
    EXPECT_EQ(ReadFileBytes(dir.file("record_1.tag")), kPrevious);
    EXPECT_EQ(FileSize(record), 0u);
  } else {
    // A copy that was made and then removed must be forgotten as well, or keptAs would name a file
    // that is not there.
    EXPECT_TRUE(keeper.keptAs().empty());
    EXPECT_EQ(ReadFileBytes(record), kPrevious);
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  // Comparing the whole folder catches a partial record_1.tag, which the checks above do not look
  // for when nothing was kept.
  EXPECT_EQ(names, expected);
}

TEST(PreviousRecordTest, ThePreviousRecordingIsKeptWholeOrNotAtAllAndRecordTagEmptiedOnlyWhenKept) {
  const KeepCase cases[] = {
      {"kept, then emptied",
       [](const std::string& record, PreviousRecordKeeper& keeper, FileHandle& file) {
         return OpenOwnFileEmptied(record, file, &keeper);
       },
       OwnFileOutcome::Opened, true},
      {"someone else has record.tag open: the copy goes again, record.tag untouched",
       [](const std::string& record, PreviousRecordKeeper& keeper, FileHandle& file) {
         // Lives until the lambda returns, so the file is open elsewhere during the whole call and
         // let go before the checks.
         const FileHandle reader(OpenDescriptor(record, OpenMode::Read));
         return OpenOwnFileEmptied(record, file, &keeper);
       },
       OwnFileOutcome::Locked, false},
  };
  for (const auto& c : cases) CheckPreviousRecordKept(c);
}

TEST(PreviousRecordTest, ADiskFillingDuringTheCopyLeavesNoCopyAndRecordTagUntouched) {
  SKIP_ON_WINDOWS("no file-size limit to fill the disk with");
  CheckPreviousRecordKept({"the disk fills during the copy",
                           [](const std::string& record, PreviousRecordKeeper& keeper, FileHandle& file) {
                             // The copy needs 196708 bytes, so it breaks off about a third of the
                             // way. record.tag was written before the limit began, and the limit
                             // ends with the lambda.
                             FileSizeLimit fullDisk(65536);
                             return OpenOwnFileEmptied(record, file, &keeper);
                           },
                           OwnFileOutcome::Failed, false});
}

// The number goes before the extension of the last path part only. In "/a.b/record" the one dot
// belongs to the folder, so the number goes at the very end.
TEST(PreviousRecordTest, NumberedNamesSitBesideTheRecordFile) {
  EXPECT_EQ(NumberedRecordPath("/a/capture/record.tag", 1), "/a/capture/record_1.tag");
  EXPECT_EQ(NumberedRecordPath("/a.b/capture/record.tag", 12), "/a.b/capture/record_12.tag");
  EXPECT_EQ(NumberedRecordPath("/a.b/record", 3), "/a.b/record_3");
}

}  // namespace
