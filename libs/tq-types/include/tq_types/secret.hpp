#pragma once

#include <string>
#include <string_view>

#include "tq_base/json_record.hpp"
#include "tq_base/wipe.hpp"

namespace tq_types {

/// Where a credential is stored.
struct KeychainRef {
  std::string service;
  std::string account;

  auto operator<=>(const KeychainRef&) const = default;
  TQ_JSON_RECORD(KeychainRef, service, account)
};

/// A credential in memory. It has no JSON form, is never copied by accident, and is wiped when it goes.
class EphemeralSecret {
 public:
  explicit EphemeralSecret(std::string_view text) : bytes_(text.begin(), text.end()) {}
  EphemeralSecret(EphemeralSecret&&) = default;
  EphemeralSecret& operator=(EphemeralSecret&&) = default;

  /// Takes the secret out of an ordinary string, which is wiped.
  static EphemeralSecret take(std::string& text) {
    EphemeralSecret secret(text);
    tq_base::wipe(text);
    return secret;
  }

  std::string_view expose() const { return {bytes_.data(), bytes_.size()}; }

  void zeroize() {
    tq_base::wipe(bytes_.data(), bytes_.capacity());
    bytes_.clear();
  }

 private:
  tq_base::WipedVector<char> bytes_;
};

}  // namespace tq_types
