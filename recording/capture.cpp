#include "capture_copy.h"

#include <cerrno>

#include <array>

#include "file_handle.h"
#include "file_rules.h"

namespace {

// The first of prefix + 1..999 + ".jpg" that `save` makes, or empty.
template <typename Save>
std::string SaveNumbered(const std::string& prefix, Save save) {
  for (int n = 1; n <= 999; ++n) {
    const std::string name = prefix + std::to_string(n) + ".jpg";
    if (save(name) == CopyOutcome::Copied) return name;
  }
  return {};
}

}  // namespace

CopyOutcome CopyToNewFile(const std::string& from, const std::string& to) {
  const FileHandle source = OpenOwnFileForReading(from);
  if (!source.isOpen()) return CopyOutcome::Failed;
  FileHandle target = CreateNewFile(to);
  if (!target.isOpen()) return errno == EEXIST ? CopyOutcome::Exists : CopyOutcome::Failed;

  std::array<unsigned char, 65536> buffer{};
  std::uint64_t offset = 0;
  bool ok = true;
  for (;;) {
    const long n = source.readUpTo(offset, buffer.data(), buffer.size());
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    if (!target.writeAt(offset, buffer.data(), static_cast<std::size_t>(n))) { ok = false; break; }
    offset += static_cast<std::uint64_t>(n);
  }
  return FinishNewFile(target, to, ok) ? CopyOutcome::Copied : CopyOutcome::Failed;
}

std::string SaveNumberedPicture(const std::vector<std::uint8_t>& picture, const std::string& prefix) {
  return SaveNumbered(prefix, [&picture](const std::string& name) {
    switch (WriteNewFile(name, picture.data(), picture.size())) {
      case NewFileOutcome::Written: return CopyOutcome::Copied;
      case NewFileOutcome::Exists: return CopyOutcome::Exists;
      case NewFileOutcome::Failed: break;
    }
    return CopyOutcome::Failed;
  });
}

std::string SaveNumberedCopy(const std::string& from, const std::string& prefix) {
  return SaveNumbered(prefix, [&from](const std::string& name) { return CopyToNewFile(from, name); });
}
