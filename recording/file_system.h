#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the file rules need from the operating system, one source file per platform.
// Paths are UTF-8 (on Linux: the file system's own bytes) everywhere in the program;
// descriptors are the C library's, so a FileHandle looks the same on every platform.

// The separator the program puts between a folder and a name: '/', or '\\' on Windows.
extern const char kPathSeparator;
// True where a file held open keeps others from writing, renaming or deleting it, so
// the player's own files are not held open between writes.
extern const bool kOpenFilesBlockOthers;
// True where no file system takes the characters FAT refuses in a name (`"*:<>?\|` and
// control characters): Windows, whose NTFS reads a colon as the start of a hidden
// stream's name, so "15:30.avi" would put the video out of sight.
extern const bool kNamesRefuseFatCharacters;

// The file a descriptor is open on: same identity, same file.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
};
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.file == b.file;
}

enum class NameKind { Missing, Regular, Other, Unreadable };

// What a name leads to, looked at without following a link: its kind, its number of
// names (a regular file's hard links) and the file's identity.
struct NameInfo {
  NameKind kind = NameKind::Unreadable;
  std::uint32_t links = 0;
  FileIdentity identity;
};
NameInfo LookAtName(const std::string& path);

enum class OpenMode {
  Read,           // reading; follows links; others may open it for reading only
  ReadNoFollow,   // reading; a link at the name is not followed
  WriteNoFollow,  // writing, content kept; a link at the name is not followed
  CreateNew,      // a new empty file for writing (and reading back), never over an existing name or link
  CreateStaged,   // as CreateNew, and the descriptor itself may rename the file or mark it to go at its
                  // last close (Windows asks for that when the file is opened)
};
// Opens `path` without blocking (a FIFO or device cannot hang the caller) and never as
// a controlling terminal. -1 on failure, with errno EEXIST when CreateNew finds the name
// taken.
int OpenDescriptor(const std::string& path, OpenMode mode);

// Read opened so that others may still write and delete it: the fallback for a file
// another holds open for writing.
int OpenDescriptorSharingAll(const std::string& path);

// Closes `fd`; false when the close reports a failure (a write-back that failed).
bool CloseDescriptor(int fd);
// A second descriptor on the same open file; -1 on failure.
int DuplicateDescriptor(int fd);

enum class LockKind { Shared, Exclusive };
// Takes an advisory lock of `kind` on the whole of `fd`'s file without waiting; false
// when another holder's lock stands in the way.
bool TryLock(int fd, LockKind kind);

// One positioned read or write of up to `size` bytes: the count, 0 at the end of the
// file, -1 on error (an interrupted call is retried). The descriptor's offset is not used.
long ReadSomeAt(int fd, std::uint64_t offset, void* buffer, std::size_t size);
long WriteSomeAt(int fd, std::uint64_t offset, const void* buffer, std::size_t size);

// Size of the file, or -1.
std::int64_t DescriptorSize(int fd);
// What `fd` is open on, as LookAtName tells of a name; Unreadable when it cannot be told.
NameInfo DescribeDescriptor(int fd);
inline FileIdentity IdentityOf(int fd) { return DescribeDescriptor(fd).identity; }
// Makes the file exactly `size` bytes long.
bool SetDescriptorSize(int fd, std::uint64_t size);
// Writes the file's data through to the medium.
bool FlushDescriptor(int fd);

enum class SoleEmptying { Emptied, OthersOpen, Unknown, Failed };
// Empties the file `fd` is open on only when no other descriptor, in any process, is
// open on that file: OthersOpen leaves it untouched. Unknown, with nothing done, where
// the platform cannot tell; Failed when the cut itself failed.
SoleEmptying EmptyIfSoleOpen(int fd);
// Starts writing `size` bytes of `fd` from `offset` back to the medium without waiting,
// so a long write's final flush has little left to do; nothing where the platform cannot.
void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t size);
// Reads of `fd` will jump about: no read-ahead.
void HintRandomReads(int fd);
// The calling thread's reads wait behind everyone else's; failure leaves it as it was.
void UseIdleIoPriority();

// Removes the name `path` (a link itself, never what it leads to); true also when
// nothing was there.
bool RemoveName(const std::string& path);
// Renames `from` over `to`, replacing the name `to` (never following a link there), the
// rename on the medium before it returns where the platform can tell.
bool RenameOver(const std::string& from, const std::string& to);
// Renames `from` to `to` only where no name `to` is (a link included): never replaces.
// False, with errno EEXIST when the name is taken, otherwise.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);
// Writes a folder's entries through to the medium; true where the file system cannot.
bool FlushFolder(const std::string& folder);
// Makes the folder `path`; true when it exists as a folder afterwards.
bool MakeFolderAt(const std::string& path);
// This process's number, for names of temporary files.
unsigned long ProcessNumber();

// The system's mount table in the form of /proc/self/mountinfo, as bytes; empty where
// there is none.
std::string ReadMountTable();
// True when the file system at `root` answers a question about itself. On a stale
// share this may not return: ask it off the window's thread.
bool VolumeAnswers(const std::string& root);
