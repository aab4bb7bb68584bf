#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/file_handle.h"
#include "recording/file_system.h"

// The rules for every file the player opens or writes, in one place. Files it only
// reads (a recording, its index) are held with a shared advisory lock; record.tag is
// held with an exclusive one while recording. Its own files (tmp.jpg, record.tag, the
// captures) are only ever regular files with one link that it made: nothing is written
// through a symbolic or hard link or into a FIFO or device, and nothing it opens can
// block. The clock file is replaced whole by a rename, so an older one is either kept
// exactly or replaced by a complete new one.

// Opens a file the player only reads, without blocking, and holds a shared lock on it
// when it can get one; a lock held by another never stops the opening.
FileHandle OpenHeldForReading(const std::string& path);
// The same, telling in `held` whether the shared lock was got.
FileHandle OpenHeldForReading(const std::string& path, bool& held);

// Takes the shared lock on `file` when no one holds it exclusively; false otherwise.
bool HoldShared(const FileHandle& file);

// Opens the player's own file at `path` for writing, its content kept. Anything at that
// name that is not a regular file with one link (a symbolic link, a second name of
// another file, a FIFO, a device) is replaced by a new empty file: the name is removed,
// never what it leads to. A closed handle when the file can be neither opened nor replaced.
FileHandle OpenOwnFile(const std::string& path);

enum class OwnFileOutcome { Opened, Locked, Failed };

// What becomes of a file's old content just before OpenOwnFileEmptied empties it.
class BeforeEmptying {
 public:
  virtual ~BeforeEmptying() = default;
  // Keeps the content of `file`, which is locked and not empty; false stops the
  // emptying, the file untouched.
  virtual bool keep(const FileHandle& file) = 0;
  // The file was not emptied after all (someone else has it open): what keep made goes.
  virtual void undo() = 0;
};

// Opens the player's own file at `path` as OpenOwnFile does, holding an exclusive lock,
// and empties it. An existing file whose lock another holder has (this player's own
// open recording included), or that anyone else has open at all where the system can
// tell, is left untouched and reported Locked. A file with content is first handed to
// `before`, when given; its refusal is Failed, the file untouched.
OwnFileOutcome OpenOwnFileEmptied(const std::string& path, FileHandle& file, BeforeEmptying* before = nullptr);

// Makes `data` the whole content of the player's own file at `path`. The file is
// overwritten in place and cut only when its old content was longer, which costs far
// less per frame than emptying it first. False on any failure.
bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// The player's own file that is rewritten whole again and again (tmp.jpg at every
// frame), kept open between writes. Before each write the name is looked at, without
// opening anything, and must still lead to the very file held, a regular file with one
// link; otherwise the held file is let go and the name opened again by OpenOwnFile's
// rules. What is held is only ever the player's own regular file, so nothing is written
// through a link or into a FIFO put at the name since. Where an open file keeps others
// from it, the file is closed after each write instead.
class KeptOwnFile {
 public:
  // Makes `data` the whole content of the player's own file at `path`, as
  // WriteWholeFile does. False on any failure.
  bool writeWhole(const std::string& path, const std::uint8_t* data, std::size_t size);
  // Lets the held file go.
  void close();

 private:
  std::string m_path;
  FileHandle m_file;
  FileIdentity m_identity;
};

// Appends `data` to the player's own file at `path` (made when missing, replaced when
// not a regular file with one link, as OpenOwnFile does) under an exclusive lock, and
// flushes it to the medium. The bytes go in whole or not at all: a failed or short write
// is cut back to the old end. False on any failure, the lock held by another included.
bool AppendToOwnFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Opens the player's own file at `path` for reading: only a regular file with one link,
// never through a link, without blocking. A closed handle for anything else.
FileHandle OpenOwnFileForReading(const std::string& path);

// Creates `path` as a new, empty file, never over an existing name or link. A closed
// handle, with errno EEXIST when the name is taken, otherwise.
FileHandle CreateNewFile(const std::string& path);

// Flushes and closes `file`, made at `path` by CreateNewFile. When `written` is false or
// the flush fails, the file is removed. True when the file is whole on the medium.
bool FinishNewFile(FileHandle& file, const std::string& path, bool written);

enum class NewFileOutcome { Written, Exists, Failed };

// Creates `path` as a new file (CreateNewFile) holding `data`, finished by FinishNewFile.
NewFileOutcome WriteNewFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Replaces the file at `path` with one holding `data`: written to a new temporary file
// in the same folder, flushed, renamed over `path`, then the folder flushed. On any
// failure the temporary file is removed and an older file at `path` stays as it was.
bool ReplaceWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Puts a new file holding `data` at `path`, never over an existing name: written to a
// temporary file beside it, flushed, then renamed to `path` only where no name is, and
// the folder flushed. Nothing is left at either name on any failure.
NewFileOutcome WriteNewFileByRename(const std::string& path, const std::uint8_t* data, std::size_t size);

// Creates a new, empty hidden file for writing in the folder of `path`, named after it,
// to be renamed to `path` once whole; its name goes to `temporary`. A closed handle when
// none can be made.
FileHandle CreateTemporaryBeside(const std::string& path, std::string& temporary);

// The folder part of `path`: the root itself for a file at the root, "." for a bare name.
std::string FolderOf(const std::string& path);
// The name part of `path`, after its last separator.
std::string NameOf(const std::string& path);

// Makes the folder `path`, its name taken byte for byte; an existing folder is fine.
bool MakeFolder(const std::string& path);

// True when `root` is the root of a mounted file system that answers. A card taken out
// leaves its mount point behind as an empty folder on the disk beneath.
bool IsMountedRoot(const std::string& root);

// One mount of the mount table: its mount point in the file system's own bytes, its
// file system type and its source (a device, a share).
struct MountEntry {
  std::string mountPoint;
  std::string type;
  std::string source;
};

// The mounts of `mountInfo` (in the form of /proc/self/mountinfo), in its order, each
// field's escapes turned back into the bytes they stand for; lines not of that form
// are left out.
std::vector<MountEntry> ParseMountTable(const std::string& mountInfo);

// True when the mount table `mountInfo` (in the form of /proc/self/mountinfo) has a
// mount whose mount point is `root`.
bool MountTableHasRoot(const std::string& mountInfo, const std::string& root);
