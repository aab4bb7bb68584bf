#include "recording/previous_record.h"

#include <cerrno>
#include <vector>

#include "recording/file_system.h"
#include "recording/recording_format.h"

std::string NumberedRecordPath(const std::string& recordPath, int n) {
  const std::string name = NameOf(recordPath);
  const std::size_t dot = name.rfind('.');
  const std::size_t stemEnd = recordPath.size() - name.size() + (dot == std::string::npos ? name.size() : dot);
  return recordPath.substr(0, stemEnd) + "_" + std::to_string(n) + recordPath.substr(stemEnd);
}

namespace {

// Copies the whole of `from` into `to`, a new file; true only when it is whole on the medium.
bool CopyInto(const FileHandle& from, FileHandle& to, const std::string& toPath, std::uint64_t& copied) {
  std::vector<unsigned char> buffer(1 << 20);
  copied = 0;
  bool ok = true;
  for (;;) {
    const long n = from.readUpTo(copied, buffer.data(), buffer.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!to.writeAt(copied, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
    copied += static_cast<std::uint64_t>(n);
  }
  return FinishNewFile(to, toPath, ok);
}

}  // namespace

bool PreviousRecordKeeper::keep(const FileHandle& file) {
  m_refused = true;
  // The locked handle writes only; the copy reads through a handle of its own on the
  // same file, closed again before record.tag is emptied.
  const FileHandle source = OpenOwnFileForReading(m_recordPath);
  if (!source.isOpen() || !SameFile(IdentityOf(source.fd()), IdentityOf(file.fd()))) return false;
  for (int n = 1; n <= kMaxKept; ++n) {
    const std::string name = NumberedRecordPath(m_recordPath, n);
    FileHandle target = CreateNewFile(name);
    if (!target.isOpen()) {
      if (errno == EEXIST) continue;
      return false;
    }
    std::uint64_t copied = 0;
    if (!CopyInto(source, target, name, copied)) return false;
    m_keptAs = name;
    m_keptFrames = copied / kFrameBlockSize;
    m_refused = false;
    return true;
  }
  return false;
}

void PreviousRecordKeeper::undo() {
  if (m_keptAs.empty()) return;
  RemoveName(m_keptAs);
  m_keptAs.clear();
  m_keptFrames = 0;
}
