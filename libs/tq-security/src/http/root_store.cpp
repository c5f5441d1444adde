#include "http/root_store.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>

namespace tq_security {
namespace {

using Certificate = tq_base::Owned<X509, X509_free>;

constexpr char kPublicRootsPem[] =
#include "public_roots.inc"
    ;

}  // namespace

RootStore parse_roots(std::string_view pem) {
  const tq_base::Owned<BIO, BIO_free> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  RootStore store(X509_STORE_new());
  if (!input || !store) return nullptr;
  bool any = false;
  while (const Certificate root{PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr)}) {
    any |= X509_STORE_add_cert(store.get(), root.get()) == 1;
  }
  // The end of the text is queued as an error, which the next handshake would take for its own.
  ERR_clear_error();
  return any ? std::move(store) : nullptr;
}

X509_STORE* public_roots() {
  // Never freed: a handshake may still be running while the process exits.
  static X509_STORE* const roots = parse_roots(kPublicRootsPem).release();
  return roots;
}

}  // namespace tq_security
