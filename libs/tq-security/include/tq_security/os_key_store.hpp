#pragma once

#include <chrono>

#include "tq_security/key_store.hpp"

namespace tq_security {

/// The user's keyring, through the Secret Service. Where there is no service a read finds nothing. A locked keyring is
/// an error: the user is never prompted. Not for the main thread.
class OsKeyStore final : public KeyStore {
 public:
  /// Touches nothing yet. Each operation fails once it has taken `time_limit`.
  explicit OsKeyStore(std::chrono::milliseconds time_limit = std::chrono::seconds(10)) : time_limit_(time_limit) {}

  tq_types::TqResult<void> set_secret_in_service(std::string_view service, std::string_view account,
                                                 std::string_view secret) override;
  SecretLookup get_secret_in_service(std::string_view service, std::string_view account) const override;
  tq_types::TqResult<void> delete_secret_in_service(std::string_view service, std::string_view account) override;

 private:
  std::chrono::milliseconds time_limit_;
};

}  // namespace tq_security
