#pragma once

#include <openssl/x509_vfy.h>

#include <string_view>

#include "tq_base/owned.hpp"

namespace tq_security {

using RootStore = tq_base::Owned<X509_STORE, X509_STORE_free>;

/// Null when the text holds no certificate.
RootStore parse_roots(std::string_view pem);

/// The compiled-in roots, parsed by the first call.
X509_STORE* public_roots();

}  // namespace tq_security
