#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 from the system's maintained library: libcrypto, or Windows' own CNG.

using Sha256Digest = std::array<std::uint8_t, 32>;

// A running SHA-256 over bytes fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds `size` bytes at `data` to the hash.
  void update(const void* data, std::size_t size);
  // The digest of everything fed so far; the hash starts again empty.
  Sha256Digest finish();

 private:
  struct Context;
  Context* m_context;
};

// The digest of `size` bytes at `data` in one go.
Sha256Digest Sha256Of(const void* data, std::size_t size);

// Lower-case hexadecimal of a digest, as sha256sum prints it.
std::string HexOf(const Sha256Digest& digest);
