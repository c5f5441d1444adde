#pragma once

#include "tq_security/key_store.hpp"
#include "tq_test/check.hpp"

namespace tq_security {

/// The secret, "(absent)", or the error's message.
inline std::string shown(const SecretLookup& found) {
  if (!found) return found.error().message;
  return *found ? std::string((*found)->expose()) : "(absent)";
}

/// What every store must do alike.
inline void expect_key_store_contract(KeyStore& store, const std::string& name_in_errors) {
  using tq_test::must;
  EXPECT_EQ(shown(store.get_secret("a")), "(absent)");
  must(store.delete_secret("a"));

  must(store.set_secret("a", "first"));
  must(store.set_secret("a", "sécond"));
  must(store.set_for_ref({"app.tarnwick.desktop ", "a"}, "  "));
  EXPECT_EQ(shown(store.get_for_ref(store.keychain_ref("a"))), "sécond");
  EXPECT_EQ(shown(store.get_secret("A")), "(absent)");
  must(store.delete_for_ref({"app.tarnwick.desktop", "a"}));
  EXPECT_EQ(shown(store.get_secret("a")), "(absent)");
  EXPECT_EQ(shown(store.get_secret_in_service("app.tarnwick.desktop ", "a")), "  ");

  EXPECT_EQ(shown(store.get_secret_in_service("\t", " ")), "keychain service identifier must not be empty");
  EXPECT_EQ(store.set_secret("  ", "").error().message, "keychain account identifier must not be empty");
  EXPECT_EQ(store.delete_secret("").error().kind, tq_types::TqError::ProviderConfig);
  EXPECT_EQ(store.set_secret("a", "").error().message, "cannot store an empty secret in " + name_in_errors);
}

}  // namespace tq_security
