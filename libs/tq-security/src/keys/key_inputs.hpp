#pragma once

#include "tq_security/key_store.hpp"

// What the three stores share.
namespace tq_security {

inline constexpr std::string_view kKeychainLogTarget = "tq_security::keychain";

/// The pair, unless one of the two is blank.
tq_types::TqResult<tq_types::KeychainRef> validate_key_inputs(std::string_view service, std::string_view account);
tq_types::TqResult<void> validate_secret(std::string_view secret, std::string_view store_name);

std::optional<tq_types::EphemeralSecret> copy_secret(const SecretMap& entries, const tq_types::KeychainRef& ref);

}  // namespace tq_security
