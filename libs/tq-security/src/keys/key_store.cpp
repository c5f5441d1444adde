#include "tq_security/key_store.hpp"

#include "keys/key_inputs.hpp"
#include "tq_base/unicode.hpp"

namespace tq_security {

using tq_types::EphemeralSecret;
using tq_types::fail;
using tq_types::KeychainRef;
using tq_types::TqError;
using tq_types::TqResult;

TqResult<KeychainRef> validate_key_inputs(std::string_view service, std::string_view account) {
  if (tq_base::is_blank(service)) return fail(TqError::ProviderConfig, "keychain service identifier must not be empty");
  if (tq_base::is_blank(account)) return fail(TqError::ProviderConfig, "keychain account identifier must not be empty");
  return KeychainRef{std::string(service), std::string(account)};
}

TqResult<void> validate_secret(std::string_view secret, std::string_view store_name) {
  if (!secret.empty()) return {};
  return fail(TqError::ProviderConfig, "cannot store an empty secret in " + std::string(store_name));
}

std::optional<EphemeralSecret> copy_secret(const SecretMap& entries, const KeychainRef& ref) {
  const auto entry = entries.find(ref);
  if (entry == entries.end()) return std::nullopt;
  return EphemeralSecret(entry->second.expose());
}

TqResult<void> KeyStore::set_secret(std::string_view account, std::string_view secret) {
  return set_secret_in_service(service(), account, secret);
}

SecretLookup KeyStore::get_secret(std::string_view account) const { return get_secret_in_service(service(), account); }

TqResult<void> KeyStore::delete_secret(std::string_view account) {
  return delete_secret_in_service(service(), account);
}

KeychainRef KeyStore::keychain_ref(std::string_view account) const {
  return {std::string(service()), std::string(account)};
}

TqResult<void> KeyStore::set_for_ref(const KeychainRef& ref, std::string_view secret) {
  return set_secret_in_service(ref.service, ref.account, secret);
}

SecretLookup KeyStore::get_for_ref(const KeychainRef& ref) const {
  return get_secret_in_service(ref.service, ref.account);
}

TqResult<void> KeyStore::delete_for_ref(const KeychainRef& ref) {
  return delete_secret_in_service(ref.service, ref.account);
}

TqResult<void> MemoryKeyStore::set_secret_in_service(std::string_view service, std::string_view account,
                                                     std::string_view secret) {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  TQ_CHECK(validate_secret(secret, "keychain"));
  entries_.lock()->insert_or_assign(ref, EphemeralSecret(secret));
  return {};
}

SecretLookup MemoryKeyStore::get_secret_in_service(std::string_view service, std::string_view account) const {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  return copy_secret(*entries_.lock(), ref);
}

TqResult<void> MemoryKeyStore::delete_secret_in_service(std::string_view service, std::string_view account) {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  entries_.lock()->erase(ref);
  return {};
}

}  // namespace tq_security
