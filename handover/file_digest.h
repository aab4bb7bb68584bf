#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "export/sha256.h"
#include "recording/file_handle.h"

// The SHA-256 of a file's whole content, read in large positioned reads.
struct FileDigest {
  bool ok = false;
  std::uint64_t size = 0;
  Sha256Digest digest{};
};

// Hashes all of `file`, calling `progress` with the bytes done and the size after each
// read; stops, not ok, at a failed read or once `stop` is set. Safe on any thread.
FileDigest DigestOfFile(const FileHandle& file, const std::atomic<bool>& stop,
                        const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

// The lower-case hex SHA-256 of the player's own file at `path` (a regular file with
// one link), or empty when it cannot be read whole.
std::string Sha256HexOfOwnFile(const std::string& path);
