// Windows' own SHA-256 (CNG), which uses the processor's SHA instructions where it has them.
#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>

#include "export/sha256.h"

struct Sha256::Context {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

// The provider lives for the whole run; CNG's objects are safe to use from any thread.
BCRYPT_ALG_HANDLE Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE p = nullptr;
    if (::BCryptOpenAlgorithmProvider(&p, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) std::abort();
    return p;
  }();
  return provider;
}

// CNG's hashes fail only when memory runs out; going on would hand out a wrong sum.
void Require(NTSTATUS status) {
  if (status < 0) std::abort();
}

BCRYPT_HASH_HANDLE NewHash() {
  BCRYPT_HASH_HANDLE hash = nullptr;
  Require(::BCryptCreateHash(Provider(), &hash, nullptr, 0, nullptr, 0, 0));
  return hash;
}

}  // namespace

Sha256::Sha256() : m_context(new Context) { m_context->hash = NewHash(); }

Sha256::~Sha256() {
  ::BCryptDestroyHash(m_context->hash);
  delete m_context;
}

void Sha256::update(const void* data, std::size_t size) {
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(size > 0x40000000u ? 0x40000000u : size);
    Require(::BCryptHashData(m_context->hash, bytes, piece, 0));
    bytes += piece;
    size -= piece;
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  Require(::BCryptFinishHash(m_context->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  ::BCryptDestroyHash(m_context->hash);
  m_context->hash = NewHash();
  return digest;
}

Sha256Digest Sha256Of(const void* data, std::size_t size) {
  Sha256 hash;
  hash.update(data, size);
  return hash.finish();
}
