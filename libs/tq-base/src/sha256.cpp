#include "tq_base/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

#include "tq_base/bytes.hpp"

namespace tq_base {
namespace {

// Named each time, OpenSSL would look the algorithm up again, which costs more than hashing a short text.
const EVP_MD* algorithm() {
  static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return fetched;
}

/// These calls fail only without memory, and a wrong digest must never pass for a right one.
void require(int status) {
  if (status != 1) std::abort();
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  require(EVP_DigestInit_ex2(context_.get(), algorithm(), nullptr));
}

Sha256& Sha256::update(std::string_view bytes) {
  require(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()));
  return *this;
}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  require(EVP_DigestFinal_ex(context_.get(), digest.data(), nullptr));
  require(EVP_DigestInit_ex2(context_.get(), nullptr, nullptr));
  return digest;
}

std::string sha256_hex(std::string_view bytes) { return to_hex(Sha256().update(bytes).finish()); }

}  // namespace tq_base
