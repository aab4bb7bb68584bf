/*
 * Hashes a file in positioned reads of up to 1 MiB, looking at the stop flag before each one; the
 * version taking a path opens the file and runs the same loop with a flag that stays false.
 */
#include "handover/file_digest.h"

#include <vector>

#include "recording/file_rules.h"

FileDigest DigestOfFile(const FileHandle& file, const std::atomic<bool>& stop,
                        const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  FileDigest result;
  const std::int64_t size = file.size();
  if (size < 0) return result;
  const auto total = static_cast<std::uint64_t>(size);
  Sha256 hash;
  std::vector<std::uint8_t> buffer(1u << 20);
  std::uint64_t offset = 0;
  for (;;) {
    if (stop.load(std::memory_order_relaxed)) return result;
    const long n = file.readUpTo(offset, buffer.data(), buffer.size());
    if (n < 0) return result;
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    if (progress) progress(offset, total);
  }
  result.ok = true;
  // The size is the count of bytes hashed, not what size() said at the start, so it fits the
  // digest even if the file grew meanwhile.
  result.size = offset;
  result.digest = hash.finish();
  return result;
}

std::string Sha256HexOfOwnFile(const std::string& path) {
  const FileHandle file = OpenOwnFileForReading(path);
  if (!file.isOpen()) return {};
  const std::atomic<bool> never{false};
  const FileDigest digest = DigestOfFile(file, never);
  return digest.ok ? HexOf(digest.digest) : std::string();
}
