#include "export/sha256.h"

// libcrypto's SHA-256, which uses the processor's SHA instructions where it has them.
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

}  // namespace

Sha256::Sha256() : m_context(new Context) {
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
  Sha256Digest digest{};
  unsigned int length = 0;
  Require(EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr));
  return digest;
}
