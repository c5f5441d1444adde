#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "tq_base/guarded.hpp"
#include "tq_types/error.hpp"
#include "tq_types/identity.hpp"
#include "tq_types/secret.hpp"

namespace tq_security {

/// Nothing when no secret is stored.
using SecretLookup = tq_types::TqResult<std::optional<tq_types::EphemeralSecret>>;
using SecretMap = std::map<tq_types::KeychainRef, tq_types::EphemeralSecret>;

/// Maps a service and an account, compared byte for byte, to a secret. Neither may be blank, nor the secret empty.
/// A failed operation changes nothing. Safe from any thread; calls can block.
class KeyStore {
 public:
  virtual ~KeyStore() = default;

  virtual tq_types::TqResult<void> set_secret_in_service(std::string_view service, std::string_view account,
                                                         std::string_view secret) = 0;
  virtual SecretLookup get_secret_in_service(std::string_view service, std::string_view account) const = 0;
  /// Deleting what is not there succeeds.
  virtual tq_types::TqResult<void> delete_secret_in_service(std::string_view service, std::string_view account) = 0;
  /// Whether the secrets outlive the process.
  virtual bool is_persistent() const { return true; }

  /// The service of the operations that name none.
  std::string_view service() const { return tq_types::kLegacyBundleIdentifier; }

  tq_types::TqResult<void> set_secret(std::string_view account, std::string_view secret);
  SecretLookup get_secret(std::string_view account) const;
  tq_types::TqResult<void> delete_secret(std::string_view account);

  tq_types::KeychainRef keychain_ref(std::string_view account) const;
  tq_types::TqResult<void> set_for_ref(const tq_types::KeychainRef& ref, std::string_view secret);
  SecretLookup get_for_ref(const tq_types::KeychainRef& ref) const;
  tq_types::TqResult<void> delete_for_ref(const tq_types::KeychainRef& ref);
};

class MemoryKeyStore final : public KeyStore {
 public:
  tq_types::TqResult<void> set_secret_in_service(std::string_view service, std::string_view account,
                                                 std::string_view secret) override;
  SecretLookup get_secret_in_service(std::string_view service, std::string_view account) const override;
  tq_types::TqResult<void> delete_secret_in_service(std::string_view service, std::string_view account) override;
  bool is_persistent() const override { return false; }

 private:
  tq_base::Guarded<SecretMap> entries_;
};

}  // namespace tq_security
