#include "tq_security/os_key_store.hpp"

#include "keys/key_inputs.hpp"
#include "keys/keyring.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"

namespace tq_security {
namespace {

using tq_types::KeychainRef;
using tq_types::TqError;
using tq_types::TqResult;

TqResult<void> validate_for_bus(const KeychainRef& ref) {
  const auto fits = [](std::string_view text) { return tq_base::is_valid_utf8(text) && !text.contains('\0'); };
  if (fits(ref.service) && fits(ref.account)) return {};
  return fail(TqError::Storage, "keychain entry error: service and account must be UTF-8 text without NUL");
}

auto failed_to(const char* verb) {
  return [verb](const std::string& why) {
    return TqError{TqError::Storage, std::string("failed to ") + verb + " keychain entry: " + why};
  };
}

}  // namespace

TqResult<void> OsKeyStore::set_secret_in_service(std::string_view service, std::string_view account,
                                                 std::string_view secret) {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  TQ_CHECK(validate_secret(secret, "keychain"));
  TQ_CHECK(validate_for_bus(ref));
  TQ_CHECK(KeyringOperation(time_limit_).write(ref, secret).transform_error(failed_to("write")));
  tq_base::log::debug(kKeychainLogTarget, "stored keychain credential", {{"service", service}, {"account", account}});
  return {};
}

SecretLookup OsKeyStore::get_secret_in_service(std::string_view service, std::string_view account) const {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  TQ_CHECK(validate_for_bus(ref));
  return KeyringOperation(time_limit_).read(ref).transform_error(failed_to("read"));
}

TqResult<void> OsKeyStore::delete_secret_in_service(std::string_view service, std::string_view account) {
  TQ_TRY(const auto ref, validate_key_inputs(service, account));
  TQ_CHECK(validate_for_bus(ref));
  return KeyringOperation(time_limit_).remove(ref).transform_error(failed_to("delete"));
}

}  // namespace tq_security
