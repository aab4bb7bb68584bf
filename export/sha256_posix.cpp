#include "export/sha256.h"

// libcrypto's SHA-256, which uses the processor's SHA instructions where it has them.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

struct Sha256::Context {
  EVP_MD_CTX* ctx = nullptr;
};

namespace {

// libcrypto's digests fail only when memory runs out; going on would hand out a wrong sum.
void Require(int ok) {
  if (ok != 1) std::abort();
}

// Hashes run on detached workers that may still be going when the program ends (a card
// that stalls, an export given up). libcrypto's own clean-up at exit would free its
// tables under them, so before its first use it is told to leave them to the system, as
// the program leaves its descriptors.
void KeepLibraryToTheEnd() {
  static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  if (!initialised) std::abort();
}

}  // namespace

Sha256::Sha256() : m_context(new Context) {
  KeepLibraryToTheEnd();
  m_context->ctx = EVP_MD_CTX_new();
  if (m_context->ctx == nullptr) std::abort();
  Require(EVP_DigestInit_ex(m_context->ctx, EVP_sha256(), nullptr));
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(m_context->ctx);
  delete m_context;
}

void Sha256::update(const void* data, std::size_t size) {
  if (size > 0) Require(EVP_DigestUpdate(m_context->ctx, data, size));
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  Require(EVP_DigestFinal_ex(m_context->ctx, digest.data(), &length));
  Require(EVP_DigestInit_ex(m_context->ctx, EVP_sha256(), nullptr));
  return digest;
}

Sha256Digest Sha256Of(const void* data, std::size_t size) {
  KeepLibraryToTheEnd();
  Sha256Digest digest{};
  unsigned int length = 0;
  Require(EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr));
  return digest;
}
